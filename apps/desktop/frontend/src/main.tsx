// Start-up of a window's page: stores and controllers exist once the module
// has loaded; the language comes first, then the root is drawn.
import { render } from "preact";
import { AppRoot } from "./app/AppRoot";
import { queryClient } from "./app/queries";
import { loadLanguage } from "./i18n/messages";

export async function start(doc: Document = document): Promise<void> {
  const root = doc.getElementById("root");
  if (root === null) throw new Error("#root element missing from index.html");
  queryClient.mount();
  // A failure is logged inside and leaves the page in English.
  await loadLanguage();
  render(<AppRoot />, root);
}

void start().catch((error: unknown) => console.error(error));
