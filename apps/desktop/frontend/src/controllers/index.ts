// The page's controllers, made once, on the window's store and the real
// commands, and the operations screens call for one command each.
import { commands, type JobId, type JobInfo, type JobMode, type FileId, type ReadAs } from "../bindings";
import { closeCurrentWindow, toAppError, unwrapResult } from "../commands";
import { scanProgressStore, windowStore } from "../store/stores";
import { createOptionsController, type StoreAccess } from "./optionsController";
import { createPasteController } from "./pasteController";
import { adoptHeldRender } from "./windowEvents";

const access: StoreAccess = {
  get: () => windowStore.getState(),
  dispatch: (action) => windowStore.getState().dispatch(action),
};

export const optionsController = createOptionsController(access, {
  check: (options, unit) => unwrapResult(commands.optionsCheck(options, unit)),
  setOptions: (job, options) => unwrapResult(commands.jobSetOptions(job, options)),
  save: (job) => unwrapResult(commands.jobSave(job)),
  saveWith: (job, decision) => unwrapResult(commands.jobSaveWith(job, decision)),
  saveAnswer: (job, answer) => unwrapResult(commands.jobSaveAnswer(job, answer)),
  saveCancel: (job) => unwrapResult(commands.jobSaveCancel(job)),
  saveChooseFolder: (job, applyToAll) => unwrapResult(commands.jobSaveChooseFolder(job, applyToAll)),
  chooseFolder: (job, start) => unwrapResult(commands.jobChooseFolder(job, start)),
  closeWindow: closeCurrentWindow,
  flushText: () => pasteController.flush(),
});

export const pasteController = createPasteController(access, {
  loadText: (job) => unwrapResult(commands.jobPasteText(job)),
  updateText: (job, text) => unwrapResult(commands.jobUpdateText(job, text)),
  paste: (job, replaceEdits) => unwrapResult(commands.jobPaste(job, replaceEdits)),
  pasteImage: (job, replaceEdits) => unwrapResult(commands.jobPasteImage(job, replaceEdits)),
  closeWindow: (discard) => unwrapResult(commands.windowClose(discard)),
  watch: (rev) => optionsController.watch(rev),
});

/** Runs one job step with the window's job; nothing without one. */
export async function runJobAction(step: (job: JobId) => Promise<JobInfo>): Promise<void> {
  const job = access.get().job;
  if (job === null) return;
  try {
    access.dispatch({ type: "jobUpdated", info: await step(job.job) });
    optionsController.watch(access.get().requestedRev);
  } catch (error) {
    access.dispatch({ type: "openFailed", error: toAppError(error) });
  }
}

export const jobActions = {
  selectFile: (file: FileId) => runJobAction((job) => unwrapResult(commands.jobSelectFile(job, file))),
  removeFile: (file: FileId) => runJobAction((job) => unwrapResult(commands.jobRemoveFile(job, file))),
  async setMode(mode: JobMode) {
    if (access.get().job === null) return;
    // Whatever the flush answers, the mode changes.
    await optionsController.flush().catch(() => false);
    await runJobAction((job) => unwrapResult(commands.jobSetMode(job, mode)));
  },
  reorder: (order: FileId[]) => runJobAction((job) => unwrapResult(commands.jobReorder(job, order))),
  sortByName: () => runJobAction((job) => unwrapResult(commands.jobSortByName(job))),
  setFileOutputName: (file: FileId, name: string) =>
    runJobAction((job) => unwrapResult(commands.jobSetFileOutputName(job, file, name))),
  useSourceFolders: () => runJobAction((job) => unwrapResult(commands.jobUseSourceFolders(job))),
  answerLarge: (render: boolean) => runJobAction((job) => unwrapResult(commands.jobAnswerLarge(job, render))),
  async addFiles() {
    const job = access.get().job;
    if (job === null) return;
    try {
      const paths = await unwrapResult(commands.dialogOpenFiles());
      if (paths.length === 0) return;
      access.dispatch({ type: "jobUpdated", info: await unwrapResult(commands.jobAddFiles(job.job, paths)) });
      optionsController.watch(access.get().requestedRev);
    } catch (error) {
      access.dispatch({ type: "openFailed", error: toAppError(error) });
    }
  },
  readAs(value: ReadAs) {
    const options = access.get().options;
    if (options !== null) optionsController.edit({ ...options, read_as: value });
  },
};

/** Opens a new job from the window: the chosen files, or the clipboard. */
async function openWith(step: () => Promise<JobInfo | null>): Promise<void> {
  try {
    const info = await step();
    if (info === null) return;
    // The opening is over: its scan line goes with it.
    scanProgressStore.setState({ progress: null });
    access.dispatch({ type: "opened", info });
    adoptHeldRender(access);
    optionsController.watch(info.rev);
  } catch (error) {
    access.dispatch({ type: "openFailed", error: toAppError(error) });
  }
}

export function openFiles(): Promise<void> {
  return openWith(async () => {
    const paths = await unwrapResult(commands.dialogOpenFiles());
    return paths.length === 0 ? null : unwrapResult(commands.jobOpen(paths));
  });
}

let pasting = false;
/** Single-flight: a call while one runs is ignored. */
export async function pasteFromClipboard(): Promise<void> {
  if (pasting) return;
  pasting = true;
  try {
    await openWith(() => unwrapResult(commands.clipboardPaste()));
  } finally {
    pasting = false;
  }
}
