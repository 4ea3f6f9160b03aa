// A paste job's text: edits wait for 250 ms of quiet and go out through one
// queue, so sends never overlap and keep the order of the flushes; pasting
// over edited text and closing with unsent or unsaved text ask first.
import type { CloseOutcome, JobId, PasteResult, TextUpdate } from "../bindings";
import { toAppError } from "../commands";
import { isPasteJob, type PasteView } from "../store/windowState";
import { QUIET_MS, type StoreAccess } from "./optionsController";
import { restartingTimer } from "./timer";

export type PasteServices = {
  loadText(job: JobId): Promise<string>;
  updateText(job: JobId, text: string): Promise<TextUpdate>;
  paste(job: JobId, replaceEdits: boolean): Promise<PasteResult>;
  pasteImage(job: JobId, replaceEdits: boolean): Promise<PasteResult>;
  closeWindow(discard: boolean): Promise<CloseOutcome>;
  watch(rev: number): void;
};

export type PasteController = {
  load(): Promise<void>;
  edit(text: string): void;
  /** Answers whether the back end now holds the page's text (true when nothing needed sending). */
  flush(): Promise<boolean>;
  setView(view: PasteView): Promise<void>;
  paste(): Promise<void>;
  pasteImage(): Promise<void>;
  answerReplace(yes: boolean): Promise<void>;
  requestClose(): Promise<void>;
  answerDiscard(yes: boolean): Promise<void>;
  dispose(): void;
};

type PasteKind = "text" | "image";

export function createPasteController(store: StoreAccess, services: PasteServices): PasteController {
  const quiet = restartingTimer(QUIET_MS, () => void flush());
  let queue: Promise<boolean> = Promise.resolve(true);
  let asked: PasteKind = "text";

  const failed = (error: unknown) => store.dispatch({ type: "openFailed", error: toAppError(error) });
  const pasteJob = (): JobId | null => {
    const state = store.get();
    return state.job !== null && isPasteJob(state) ? state.job.job : null;
  };

  async function load(): Promise<void> {
    const job = pasteJob();
    if (job === null) return;
    try {
      const text = await services.loadText(job);
      store.dispatch({ type: "pasteTextLoaded", job, text });
    } catch (error) {
      failed(error);
    }
  }

  /** One send, run from the queue; never rejects. */
  async function send(): Promise<boolean> {
    const job = pasteJob();
    const { text, textDirty } = store.get().paste;
    if (job === null || !textDirty || text === null) return true;
    try {
      const answer = await services.updateText(job, text);
      store.dispatch({ type: "textSent", job, rev: answer.rev, text, output: answer.output });
      services.watch(answer.rev);
      return true;
    } catch (error) {
      failed(error);
      return false;
    }
  }

  function flush(): Promise<boolean> {
    quiet.cancel();
    queue = queue.then(send);
    return queue;
  }

  function edit(text: string): void {
    store.dispatch({ type: "textEdited", text });
    quiet.restart();
  }

  async function setView(view: PasteView): Promise<void> {
    if (view === "preview") await flush();
    store.dispatch({ type: "pasteView", view });
  }

  async function run(kind: PasteKind, replaceEdits: boolean): Promise<void> {
    if (store.get().paste.question !== null) return;
    asked = kind;
    await flush();
    const job = pasteJob();
    if (job === null) return;
    let answer: PasteResult;
    try {
      answer = await (kind === "text" ? services.paste : services.pasteImage)(job, replaceEdits);
    } catch (error) {
      failed(error);
      return;
    }
    if (answer.status === "ConfirmReplace") {
      store.dispatch({ type: "pasteAsk", question: "replace" });
      return;
    }
    store.dispatch({ type: "jobUpdated", info: answer.job });
    store.dispatch({ type: "pasteReplaced" });
    services.watch(answer.job.rev);
    await load();
  }

  async function answerReplace(yes: boolean): Promise<void> {
    store.dispatch({ type: "pasteAnswered" });
    if (yes) await run(asked, true);
  }

  async function close(discard: boolean): Promise<CloseOutcome | null> {
    try {
      return await services.closeWindow(discard);
    } catch (error) {
      failed(error);
      return null;
    }
  }

  async function requestClose(): Promise<void> {
    if (store.get().paste.question === "discard") return;
    const sent = await flush();
    // The back end holds the text it was last sent: closing after a failed
    // send, or with an edit that came in meanwhile, would lose typing unasked.
    if (!sent || store.get().paste.textDirty) {
      store.dispatch({ type: "pasteAsk", question: "discard" });
      return;
    }
    if ((await close(false)) === "AskDiscard") store.dispatch({ type: "pasteAsk", question: "discard" });
  }

  async function answerDiscard(yes: boolean): Promise<void> {
    store.dispatch({ type: "pasteAnswered" });
    if (yes) await close(true);
  }

  return {
    load,
    edit,
    flush,
    setView,
    paste: () => run("text", false),
    pasteImage: () => run("image", false),
    answerReplace,
    requestClose,
    answerDiscard,
    dispose: quiet.cancel,
  };
}
