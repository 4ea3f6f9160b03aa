// The job's options and saving: edits wait for 250 ms of quiet, are checked,
// then sent; the spinner comes on only for a result slower than 200 ms; save
// steps are single-flight. Every await re-reads the store, since answers come
// late and the reducer keeps them from undoing newer state.
import {
  PAGE_SIZES,
  type BatchAnswer,
  type ConvertOptions,
  type FolderStart,
  type JobId,
  type OptionIssue,
  type OptionsSet,
  type OutputView,
  type SaveDecision,
  type SaveResult,
  type Unit,
} from "../bindings";
import { toAppError } from "../commands";
import { restartingTimer } from "./timer";
import { canSave, isWaiting, type WindowAction, type WindowState } from "../store/windowState";

export const QUIET_MS = 250;
export const SPINNER_MS = 200;

/** How a controller reads and changes its store. */
export type StoreAccess = { get(): WindowState; dispatch(action: WindowAction): void };

/** The commands, unwrapped: each answers its value or throws. */
export type OptionsServices = {
  check(options: ConvertOptions, unit: Unit): Promise<OptionIssue[]>;
  setOptions(job: JobId, options: ConvertOptions): Promise<OptionsSet>;
  save(job: JobId): Promise<SaveResult>;
  saveWith(job: JobId, decision: SaveDecision): Promise<SaveResult>;
  saveAnswer(job: JobId, answer: BatchAnswer): Promise<SaveResult>;
  saveCancel(job: JobId): Promise<SaveResult | null>;
  saveChooseFolder(job: JobId, applyToAll: boolean): Promise<SaveResult | null>;
  chooseFolder(job: JobId, start: FolderStart): Promise<OutputView | null>;
  closeWindow(): Promise<void>;
  flushText(): Promise<unknown>;
};

export type OptionsController = {
  edit(options: ConvertOptions): void;
  flush(): Promise<boolean>;
  watch(rev: number): void;
  save(): Promise<void>;
  answer(decision: SaveDecision): Promise<void>;
  answerBatch(choice: BatchAnswer["choice"], applyToAll: boolean): Promise<void>;
  cancelBatch(): Promise<void>;
  chooseFolderAndSave(applyToAll?: boolean): Promise<void>;
  dismiss(): Promise<void>;
  dispose(): void;
};

/** The unit the check reads numbers in: the named size's own, else the window's custom unit. */
export function checkUnit(state: WindowState, options: ConvertOptions): Unit {
  const size = options.page_size;
  if (typeof size !== "string") return state.customUnit;
  const named = PAGE_SIZES.find((p) => p.size === size);
  return named?.unit === "Mm" ? "Mm" : "Inch";
}

export function batchQuestion(state: WindowState) {
  return state.save.status === "asking" && state.save.question.batch !== null ? state.save.question : null;
}

export function createOptionsController(store: StoreAccess, services: OptionsServices): OptionsController {
  const quiet = restartingTimer(QUIET_MS, () => {
    flush().catch((error: unknown) => console.warn("options", error));
  });
  let spinnerRev = 0;
  const spinner = restartingTimer(SPINNER_MS, () => store.dispatch({ type: "spinnerDue", rev: spinnerRev }));
  let inFlight = false;

  function watch(rev: number): void {
    spinner.cancel();
    if (!isWaiting(store.get())) return;
    spinnerRev = rev;
    spinner.restart();
  }

  // A flush asked for while one is under way for the same options joins it,
  // so Save right after the quiet timer fired sends those options once.
  let running: { options: ConvertOptions | null; answer: Promise<boolean> } | null = null;

  function flush(): Promise<boolean> {
    const options = store.get().options;
    if (running !== null && running.options === options) return running.answer;
    const answer = flushNow().finally(() => {
      if (running?.answer === answer) running = null;
    });
    running = { options, answer };
    return answer;
  }

  async function flushNow(): Promise<boolean> {
    for (;;) {
      quiet.cancel();
      const state = store.get();
      if (state.invalidFields.length > 0) return false;
      if (state.job === null || state.options === null || !state.dirty) return state.issues.length === 0;
      const job = state.job.job;
      const options = state.options;
      const issues = await services.check(options, checkUnit(state, options));
      // An edit came in while checking: the older options are never sent.
      if (store.get().options !== options) continue;
      store.dispatch({ type: "checked", issues });
      if (issues.length > 0) return false;
      let answer: OptionsSet;
      try {
        answer = await services.setOptions(job, options);
      } catch (error) {
        store.dispatch({ type: "sendFailed", error: toAppError(error) });
        return false;
      }
      store.dispatch({ type: "sent", rev: answer.rev, options });
      if (answer.info !== null) store.dispatch({ type: "jobUpdated", info: answer.info });
      watch(answer.rev);
      return true;
    }
  }

  function edit(options: ConvertOptions): void {
    store.dispatch({ type: "edited", options });
    quiet.restart();
  }

  async function apply(job: JobId, result: SaveResult): Promise<void> {
    store.dispatch({ type: "outputChanged", job, output: result.output });
    store.dispatch({ type: "filesChanged", job, files: result.files });
    store.dispatch({ type: "saveOutcome", outcome: result.outcome });
    if (result.close_window) await services.closeWindow();
  }

  async function runSaveStep(step: (job: JobId) => Promise<SaveResult>): Promise<void> {
    const job = store.get().job?.job;
    if (job === undefined) return;
    store.dispatch({ type: "saveStarted" });
    try {
      await apply(job, await step(job));
    } catch (error) {
      store.dispatch({ type: "saveFailed", error: toAppError(error) });
    }
  }

  /** Runs `body` unless another save step is running; clears the flag however it ends. */
  async function single(body: () => Promise<void>): Promise<void> {
    if (inFlight) return;
    inFlight = true;
    try {
      await body();
    } finally {
      inFlight = false;
    }
  }

  async function save(): Promise<void> {
    if (inFlight || !canSave(store.get())) return;
    await single(async () => {
      await services.flushText();
      if (!(await flush())) return;
      await runSaveStep(services.save);
    });
  }

  async function answer(decision: SaveDecision): Promise<void> {
    if (store.get().save.status !== "asking") return;
    await single(() => runSaveStep((job) => services.saveWith(job, decision)));
  }

  async function answerBatch(choice: BatchAnswer["choice"], applyToAll: boolean): Promise<void> {
    if (batchQuestion(store.get()) === null) return;
    await single(() => runSaveStep((job) => services.saveAnswer(job, { choice, apply_to_all: applyToAll })));
  }

  async function cancelBatch(): Promise<void> {
    const job = store.get().job?.job;
    if (job === undefined) return;
    try {
      const result = await services.saveCancel(job);
      if (result !== null) await apply(job, result);
    } catch (error) {
      store.dispatch({ type: "saveFailed", error: toAppError(error) });
    }
  }

  async function chooseFolderAndSave(applyToAll = false): Promise<void> {
    const state = store.get();
    const job = state.job?.job;
    if (inFlight || job === undefined) return;
    const question = batchQuestion(state);
    if (question !== null) {
      await single(async () => {
        store.dispatch({ type: "saveStarted" });
        try {
          const result = await services.saveChooseFolder(job, applyToAll);
          // The folder dialog was cancelled: the same question comes back.
          if (result === null) store.dispatch({ type: "saveOutcome", outcome: question });
          else await apply(job, result);
        } catch (error) {
          store.dispatch({ type: "saveFailed", error: toAppError(error) });
        }
      });
      return;
    }
    store.dispatch({ type: "saveDismissed" });
    let output: OutputView | null;
    try {
      output = await services.chooseFolder(job, "Documents");
    } catch (error) {
      store.dispatch({ type: "saveFailed", error: toAppError(error) });
      return;
    }
    if (output === null) return;
    store.dispatch({ type: "outputChanged", job, output });
    await save();
  }

  async function dismiss(): Promise<void> {
    const state = store.get();
    if (batchQuestion(state) !== null) await cancelBatch();
    else if (state.save.status !== "saving") store.dispatch({ type: "saveDismissed" });
  }

  function dispose(): void {
    quiet.cancel();
    spinner.cancel();
  }

  return { edit, flush, watch, save, answer, answerBatch, cancelBatch, chooseFolderAndSave, dismiss, dispose };
}
