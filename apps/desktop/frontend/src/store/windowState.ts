// One window's state and its one reducer. Answers arrive late and out of
// order, so revisions only move up, render results are gated by job,
// document and revision, and dirtiness clears only when nothing changed
// during a send. An action that does not apply answers the very same state
// object, so the store notifies nobody.
import type {
  AppError,
  ConvertOptions,
  FileView,
  IntakeView,
  JobId,
  JobInfo,
  OptionField,
  OptionIssue,
  OutputView,
  RenderedEvent,
  RenderFailedEvent,
  Rev,
  SaveOutcome,
  Unit,
} from "../bindings";

export type Zoom = "fit-width" | "fit-page" | "actual";

/** What the preview shows: exactly these members of a render record. */
export type ShownRender = Pick<RenderedEvent, "rev" | "pages" | "warnings" | "source" | "images" | "title">;

type NeedsDecision = Extract<SaveOutcome, { status: "NeedsDecision" }>;
type Summary = Extract<SaveOutcome, { status: "Finished" }>["summary"];

export type SaveState =
  | { status: "idle" }
  | { status: "saving" }
  | { status: "saved"; fileName: string; path: string }
  | { status: "asking"; question: NeedsDecision }
  | { status: "failed"; error: AppError }
  | { status: "summary"; summary: Summary };

export type BatchProgress = { done: number; total: number; current: string | null };

/** The `job://save-progress` payload. */
export type SaveProgressEvent = {
  job: JobId;
  file: FileView | null;
  done: number;
  total: number;
  current: string | null;
};

export type PasteView = "preview" | "text";
export type PasteQuestion = "replace" | "discard";

export type PasteState = {
  text: string | null;
  textDirty: boolean;
  view: PasteView;
  question: PasteQuestion | null;
};

export type WindowState = {
  opening: boolean;
  homeError: AppError | null;
  notice: AppError | null;
  job: JobInfo | null;
  options: ConvertOptions | null;
  customUnit: Unit;
  issues: OptionIssue[];
  invalidFields: OptionField[];
  dirty: boolean;
  requestedRev: number;
  shown: ShownRender | null;
  failed: RenderFailedEvent | null;
  spinner: boolean;
  zoom: Zoom;
  save: SaveState;
  batch: BatchProgress | null;
  paste: PasteState;
};

export type PasteAction =
  | { type: "pasteTextLoaded"; job: JobId; text: string }
  | { type: "textEdited"; text: string }
  | { type: "textSent"; job: JobId; rev: Rev; text: string; output: OutputView }
  | { type: "pasteReplaced" }
  | { type: "pasteView"; view: PasteView }
  | { type: "pasteAsk"; question: PasteQuestion }
  | { type: "pasteAnswered" };

export type WindowAction =
  | { type: "intake"; view: Pick<IntakeView, "job" | "error" | "opening"> }
  | { type: "opened"; info: JobInfo }
  | { type: "openFailed"; error: AppError }
  | { type: "closed" }
  | { type: "edited"; options: ConvertOptions }
  | { type: "customUnit"; unit: Unit }
  | { type: "checked"; issues: OptionIssue[] }
  | { type: "fieldValid"; field: OptionField; valid: boolean }
  | { type: "sent"; rev: Rev; options: ConvertOptions }
  | { type: "sendFailed"; error: AppError }
  | { type: "rendered"; event: RenderedEvent }
  | { type: "renderFailed"; event: RenderFailedEvent }
  | { type: "spinnerDue"; rev: Rev }
  | { type: "zoom"; zoom: Zoom }
  | { type: "saveStarted" }
  | { type: "saveOutcome"; outcome: SaveOutcome }
  | { type: "saveFailed"; error: AppError }
  | { type: "saveDismissed" }
  | { type: "outputChanged"; job: JobId; output: OutputView }
  | { type: "jobUpdated"; info: JobInfo }
  | { type: "filesChanged"; job: JobId; files: FileView[] }
  | { type: "progress"; event: SaveProgressEvent }
  | { type: "dismissNotice" }
  | PasteAction;

const idle: SaveState = { status: "idle" };
const saving: SaveState = { status: "saving" };
const initialPaste: PasteState = { text: null, textDirty: false, view: "preview", question: null };

export const initialWindowState: WindowState = {
  opening: false,
  homeError: null,
  notice: null,
  job: null,
  options: null,
  customUnit: "Inch",
  issues: [],
  invalidFields: [],
  dirty: false,
  requestedRev: 0,
  shown: null,
  failed: null,
  spinner: false,
  zoom: "fit-width",
  save: idle,
  batch: null,
  paste: initialPaste,
};

function shownOf(render: RenderedEvent | null): ShownRender | null {
  if (render === null) return null;
  const { rev, pages, warnings, source, images, title } = render;
  return { rev, pages, warnings, source, images, title };
}

/** Rule 1: a job that is not the window's current one. */
function adopt(state: WindowState, info: JobInfo): WindowState {
  return {
    ...initialWindowState,
    zoom: state.zoom,
    customUnit: state.customUnit,
    job: info,
    options: info.options,
    requestedRev: info.rev,
    shown: shownOf(info.rendered),
    failed: info.failed,
  };
}

/** Rule 2: an update of the current job; the page's edited options are never replaced. */
function merge(state: WindowState, info: JobInfo): WindowState {
  const job = state.job;
  if (job === null || info.job !== job.job) return state;
  const requestedRev = Math.max(state.requestedRev, info.rev);
  if (info.doc !== job.doc) {
    return { ...state, job: info, requestedRev, shown: shownOf(info.rendered), failed: info.failed, spinner: false };
  }
  const newer = info.rendered !== null && info.rendered.rev > (state.shown?.rev ?? 0);
  return { ...state, job: info, requestedRev, shown: newer ? shownOf(info.rendered) : state.shown };
}

/** Rule 3: only the current job's current document at the requested revision or later. */
function isCurrent(state: WindowState, event: { job: JobId; doc: number; rev: Rev }): boolean {
  const job = state.job;
  return job !== null && event.job === job.job && event.doc === job.doc && event.rev >= state.requestedRev;
}

function jobMatches(state: WindowState, job: JobId): state is WindowState & { job: JobInfo } {
  return state.job !== null && state.job.job === job;
}

/** Rule 6. */
function saveStateFor(outcome: SaveOutcome): SaveState {
  switch (outcome.status) {
    case "Saved":
      return { status: "saved", fileName: outcome.file_name, path: outcome.path };
    case "NeedsDecision":
      return { status: "asking", question: outcome };
    case "Failed":
      return { status: "failed", error: outcome.error };
    case "Finished":
      return { status: "summary", summary: outcome.summary };
  }
}

function withPaste(state: WindowState, paste: Partial<PasteState>): WindowState {
  return { ...state, paste: { ...state.paste, ...paste } };
}

/** The paste sub-reducer; answers null for an action that is not one of its seven. */
function pasteReducer(state: WindowState, action: WindowAction): WindowState | null {
  switch (action.type) {
    case "pasteTextLoaded":
      if (!jobMatches(state, action.job) || state.paste.textDirty) return state;
      return state.paste.text === action.text ? state : withPaste(state, { text: action.text });
    case "textEdited":
      return { ...state, save: idle, paste: { ...state.paste, text: action.text, textDirty: true } };
    case "textSent": {
      if (!jobMatches(state, action.job)) return state;
      const textDirty = state.paste.textDirty && state.paste.text !== action.text;
      return {
        ...state,
        job: { ...state.job, output: action.output },
        requestedRev: Math.max(state.requestedRev, action.rev),
        spinner: false,
        paste: textDirty === state.paste.textDirty ? state.paste : { ...state.paste, textDirty },
      };
    }
    case "pasteReplaced":
      if (state.paste.text === null && !state.paste.textDirty) return state;
      return withPaste(state, { text: null, textDirty: false });
    case "pasteView":
      return state.paste.view === action.view ? state : withPaste(state, { view: action.view });
    case "pasteAsk":
      return state.paste.question === action.question ? state : withPaste(state, { question: action.question });
    case "pasteAnswered":
      return state.paste.question === null ? state : withPaste(state, { question: null });
    default:
      return null;
  }
}

export function windowReducer(state: WindowState, action: WindowAction): WindowState {
  const pasted = pasteReducer(state, action);
  if (pasted !== null) return pasted;
  switch (action.type) {
    case "intake": {
      const { job, error, opening } = action.view;
      if (job !== null) {
        if (state.job !== null && job.job === state.job.job) {
          return { ...merge(state, job), opening, notice: error };
        }
        return { ...adopt(state, job), opening };
      }
      if (state.job !== null) {
        if (state.opening === opening && state.notice === error) return state;
        return { ...state, opening, notice: error };
      }
      return { ...initialWindowState, zoom: state.zoom, opening, homeError: error };
    }
    case "opened":
      return state.job !== null && state.job.job === action.info.job ? state : adopt(state, action.info);
    case "openFailed":
      return state.job !== null ? { ...state, notice: action.error } : { ...state, homeError: action.error };
    case "closed":
      return { ...initialWindowState, zoom: state.zoom };
    case "edited":
      return { ...state, options: action.options, dirty: true, save: idle };
    case "customUnit":
      return state.customUnit === action.unit ? state : { ...state, customUnit: action.unit };
    case "checked":
      return { ...state, issues: action.issues };
    case "fieldValid": {
      const listed = state.invalidFields.includes(action.field);
      if (!listed && action.valid) return state;
      const rest = state.invalidFields.filter((f) => f !== action.field);
      return { ...state, invalidFields: action.valid ? rest : [...rest, action.field] };
    }
    case "sent":
      // Rule 5: options compare by identity; an edit during the send keeps the mark.
      return {
        ...state,
        requestedRev: Math.max(state.requestedRev, action.rev),
        dirty: state.dirty && state.options !== action.options,
        spinner: false,
      };
    case "sendFailed":
      return { ...state, notice: action.error, dirty: false };
    case "rendered":
      if (!isCurrent(state, action.event)) return state;
      return { ...state, shown: shownOf(action.event), failed: null, spinner: false };
    case "renderFailed":
      if (!isCurrent(state, action.event)) return state;
      return { ...state, failed: action.event, spinner: false };
    case "spinnerDue":
      // Rule 4: only for the revision still asked for, while it is still awaited.
      if (state.spinner || action.rev !== state.requestedRev || !isWaiting(state)) return state;
      return { ...state, spinner: true };
    case "zoom":
      return state.zoom === action.zoom ? state : { ...state, zoom: action.zoom };
    case "saveStarted":
      return state.save === saving ? state : { ...state, save: saving };
    case "saveOutcome":
      return { ...state, save: saveStateFor(action.outcome), batch: null };
    case "saveFailed":
      return { ...state, save: { status: "failed", error: action.error }, batch: null };
    case "saveDismissed":
      return state.save === idle ? state : { ...state, save: idle };
    case "outputChanged":
      if (!jobMatches(state, action.job)) return state;
      return { ...state, job: { ...state.job, output: action.output } };
    case "jobUpdated":
      return merge(state, action.info);
    case "filesChanged":
      if (!jobMatches(state, action.job)) return state;
      return { ...state, job: { ...state.job, files: action.files } };
    case "progress": {
      const { event } = action;
      if (!jobMatches(state, event.job)) return state;
      const batch = { done: event.done, total: event.total, current: event.current };
      const file = event.file;
      if (file === null || file === undefined) return { ...state, batch };
      const files = state.job.files.map((f) => (f.id === file.id ? file : f));
      return { ...state, batch, job: { ...state.job, files } };
    }
    case "dismissNotice":
      return state.notice === null ? state : { ...state, notice: null };
    default:
      return state;
  }
}

// Derived tests, pure functions of the state.

export function isWaiting(state: WindowState): boolean {
  const job = state.job;
  if (job === null || (job.skipped !== undefined && job.skipped !== null)) return false;
  return Math.max(state.shown?.rev ?? 0, state.failed?.rev ?? 0) < state.requestedRev;
}

export function isStaleShown(state: WindowState): boolean {
  return state.shown !== null && isWaiting(state);
}

export function isFailureCurrent(state: WindowState): boolean {
  return state.failed !== null && state.failed.rev >= (state.shown?.rev ?? 0);
}

export function isSeparateMode(state: WindowState): boolean {
  return state.job?.mode === "Separate";
}

export function isQuestionOpen(state: WindowState): boolean {
  const status = state.save.status;
  return (
    status === "asking" ||
    status === "failed" ||
    state.paste.question !== null ||
    (state.job?.large !== undefined && state.job?.large !== null)
  );
}

export function isPasteJob(state: WindowState): boolean {
  return state.job?.paste !== undefined && state.job?.paste !== null;
}

export function canSave(state: WindowState): boolean {
  const job = state.job;
  if (job === null || job.busy) return false;
  if (isSeparateMode(state)) {
    if (!job.files.some((f) => f.converts)) return false;
  } else {
    const skipped = job.skipped !== undefined && job.skipped !== null;
    if (skipped || isFailureCurrent(state) || (state.shown === null && !isWaiting(state))) return false;
  }
  return (
    state.issues.length === 0 &&
    state.invalidFields.length === 0 &&
    state.save.status !== "saving" &&
    !isQuestionOpen(state)
  );
}

