// A change of language made in any window reaches this one: the texts, the
// cached answers and the job (whose texts the back end writes) follow it.
import { useEffect } from "preact/hooks";
import { commands, type LanguageView } from "../bindings";
import { queryClient } from "../app/queries";
import { transport, type Unlisten } from "../invoke";
import { windowStore } from "../store/stores";
import { applyLanguageView, loadLanguage } from "./messages";

async function refreshJob(): Promise<void> {
  const job = windowStore.getState().job;
  if (job === null) return;
  try {
    const answer = await commands.jobInfo(job.job);
    if (answer.status === "error") throw answer.error;
    windowStore.getState().dispatch({ type: "jobUpdated", info: answer.data });
  } catch (error) {
    console.warn("language refresh", error);
  }
}

/** Listens to `app://language-changed` for this window; answers the teardown. */
export function wireLanguageEvents(): Unlisten {
  let down = false;
  let stop: Unlisten | null = null;
  const shell = transport();
  shell
    .listen("app://language-changed", shell.windowLabel(), (payload) => {
      applyLanguageView(payload as LanguageView);
      void queryClient.invalidateQueries();
      void refreshJob();
    })
    .then((unlisten) => {
      if (down) {
        unlisten();
        return;
      }
      stop = unlisten;
      // A change made between start-up and now would otherwise be missed.
      void loadLanguage();
    })
    .catch((error: unknown) => console.error("language events", error));
  return () => {
    down = true;
    stop?.();
  };
}

export function useLanguageEvents(): void {
  useEffect(() => wireLanguageEvents(), []);
}
