// Start-up of a window's page: the stores and the query client exist once the
// modules have loaded; the language comes first, then the root is drawn.
import { render } from "preact";
import { loadLanguage } from "../i18n/messages";
import { AppRoot } from "./AppRoot";
import { queryClient } from "./queries";

export async function start(doc: Document = document): Promise<void> {
  const root = doc.getElementById("root");
  if (root === null) throw new Error("#root element missing from index.html");
  queryClient.mount();
  // A failure is logged inside and leaves the page in English.
  await loadLanguage();
  render(<AppRoot />, root);
  markFirstFrame();
}

/** The mark "dorvex:drawn" once the first frame with the root has been drawn:
 *  the desktop program's start figure is measured to it. */
function markFirstFrame(): void {
  if (typeof requestAnimationFrame !== "function") return;
  requestAnimationFrame(() => setTimeout(() => performance.mark("dorvex:drawn"), 0));
}
