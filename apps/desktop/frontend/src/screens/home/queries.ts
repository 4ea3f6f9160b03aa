// Home's cached answers, shared by every screen of the window.
import { commands, type RightClickView } from "../../bindings";
import { queryClient } from "../../app/queries";
import { unwrapResult } from "../../commands";

/** Asked once; again only when every cached answer is refreshed after a language change. */
export const crashQuery = { key: ["support", "crash"], fetch: () => commands.crashLast() };

/** Refreshed by the cache's usual rules. */
export const rightClickQuery = {
  key: ["shell", "rightClick"],
  fetch: () => unwrapResult(commands.rightClickStatus()),
  staleTime: 0,
};

/** Sets the right-click entry; the answer replaces the cached view, here and in Settings. */
export async function setRightClick(enabled: boolean): Promise<RightClickView> {
  const view = await unwrapResult(commands.rightClickSet(enabled));
  queryClient.setQueryData(rightClickQuery.key, view);
  return view;
}
