// The back end's events into this window's stores. Listening is bound to
// this window's label; the registrations go in one after another, and a
// registration that completes after the teardown is stopped at once.
import { useEffect } from "preact/hooks";
import { commands, type IntakeView, type JobId } from "../bindings";
import { currentWindowLabel, listen, unwrapResult, type EventName, type EventPayloads } from "../commands";
import type { Unlisten } from "../invoke";
import { prepareNumbers } from "../i18n/messages";
import { openAbout, openSettings, scanProgressStore } from "../store/stores";
import type { WindowAction } from "../store/windowState";
import type { StoreAccess } from "./optionsController";

export type WindowEventTargets = {
  store: StoreAccess;
  watch(rev: number): void;
  requestClose(): Promise<void>;
};

type RenderAction = Extract<WindowAction, { type: "rendered" | "renderFailed" }>;

// The answer that brings a job and the job's first render race: the render
// may end, and its event arrive, before the answer. The last outcome for a
// job this window has not adopted yet is held until it is.
let held: RenderAction | null = null;

export function holdRender(action: RenderAction): void {
  held = action;
}

// The rows' status chips come with the job's info, not with the render's
// outcome: a job's info taken while its first render ran says "Rendering",
// so the job is asked for again once an outcome is shown.
async function refreshRows(store: StoreAccess, job: JobId): Promise<void> {
  try {
    const info = await unwrapResult(commands.jobInfo(job));
    store.dispatch({ type: "jobUpdated", info });
  } catch (error) {
    console.warn("render refresh", error);
  }
}

function showOutcome(store: StoreAccess, action: RenderAction): void {
  store.dispatch(action);
  void refreshRows(store, action.event.job);
}

/** Hands a held render outcome of the window's job in, once; the reducer gates it as any other. */
export function adoptHeldRender(store: StoreAccess): void {
  const action = held;
  if (action === null || store.get().job?.job !== action.event.job) return;
  held = null;
  showOutcome(store, action);
}

function renderOutcome(store: StoreAccess, action: RenderAction): void {
  if (store.get().job?.job === action.event.job) showOutcome(store, action);
  else holdRender(action);
}

/** An intake view for this window: the scan line ends with the opening, then the view is applied. */
export function applyIntakeView(targets: WindowEventTargets, label: string, view: IntakeView): void {
  if (view.window !== label) return;
  if (!view.opening) scanProgressStore.setState({ progress: null });
  targets.store.dispatch({ type: "intake", view });
  adoptHeldRender(targets.store);
  if (view.job !== null) targets.watch(targets.store.get().requestedRev);
}

/** One registration, typed by its event, started later. */
const on =
  <N extends EventName>(name: N, handler: (payload: EventPayloads[N]) => void) =>
  (label: string) =>
    listen(name, label, handler);

/** Starts the listening; answers the teardown. */
export function wireWindowEvents(targets: WindowEventTargets): Unlisten {
  const label = currentWindowLabel();
  const { store } = targets;
  const stops: Unlisten[] = [];
  let down = false;

  const wirings = [
    on("job://rendered", (event) => renderOutcome(store, { type: "rendered", event })),
    on("job://render-failed", (event) => renderOutcome(store, { type: "renderFailed", event })),
    on("job://save-progress", (event) => store.dispatch({ type: "progress", event })),
    on("intake://job-created", (view) => applyIntakeView(targets, label, view)),
    on("intake://scan-progress", (event) => {
      if (event.window === label) scanProgressStore.setState({ progress: event.progress });
    }),
    on("app://open-settings", () => openSettings()),
    on("app://open-about", () => openAbout()),
    on("app://close-requested", () => {
      targets.requestClose().catch((error: unknown) => console.error("close", error));
    }),
  ];

  void (async () => {
    try {
      for (const start of wirings) {
        const stop = await start(label);
        if (down) {
          stop();
          return;
        }
        stops.push(stop);
      }
      const asked = commands.intakeCurrent();
      prepareNumbers();
      const view = await unwrapResult(asked);
      if (!down) applyIntakeView(targets, label, view);
    } catch (error) {
      console.error("intake", error);
    }
  })();

  return () => {
    down = true;
    for (const stop of stops.splice(0)) stop();
  };
}

/** Installed once per page by the root. */
export function useWindowEvents(targets: () => WindowEventTargets): void {
  useEffect(() => wireWindowEvents(targets()), []);
}
