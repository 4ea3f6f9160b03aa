import { afterEach, describe, expect, it } from "vitest";
import type { FileView, IntakeView } from "../src/bindings";
import type { StoreAccess } from "../src/controllers/optionsController";
import { shortcutFor, type Intent } from "../src/controllers/shortcuts";
import { adoptHeldRender, wireWindowEvents } from "../src/controllers/windowEvents";
import { setTransport, transport, type Transport } from "../src/invoke";
import { createWindowStore, panelStore, scanProgressStore } from "../src/store/stores";
import { file, jobInfo, rendered, renderFailed } from "./fixtures";

function fakeShell(intake: IntakeView, failAt: string | null = null, info: (job: number) => unknown = () => intake) {
  const handlers = new Map<string, (payload: unknown) => void>();
  const order: string[] = [];
  const stopped: string[] = [];
  const shell = {
    invoke: async (command: string, args: { job?: number }) => {
      order.push(command);
      if (command === "job_info") return info(args.job ?? 0);
      return intake;
    },
    listen: async (event: string, label: string | null, handler: (payload: unknown) => void) => {
      expect(label).toBe("job-1");
      if (event === failAt) throw new Error("refused");
      order.push(event);
      handlers.set(event, handler);
      return () => stopped.push(event);
    },
    windowLabel: () => "job-1",
  } as unknown as Transport;
  return { shell, handlers, order, stopped };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const view = (over: Partial<IntakeView> = {}): IntakeView => ({ window: "job-1", job: null, error: null, opening: false, ...over });

function targets() {
  const store = createWindowStore();
  const access: StoreAccess = { get: () => store.getState(), dispatch: (a) => store.getState().dispatch(a) };
  const watched: number[] = [];
  const closes: string[] = [];
  return {
    access,
    watched,
    closes,
    targets: { store: access, watch: (rev: number) => watched.push(rev), requestClose: async () => void closes.push("close") },
  };
}

const previous = transport();
afterEach(() => {
  setTransport(previous);
  panelStore.setState({ settingsOpen: false, aboutOpen: false });
  scanProgressStore.setState({ progress: null });
});

describe("the window's events", () => {
  it("listens to the eight events in order, then asks for the intake view", async () => {
    const fake = fakeShell(view({ job: jobInfo({ rev: 3 }) }));
    setTransport(fake.shell);
    const t = targets();
    const stop = wireWindowEvents(t.targets);
    await settle();
    expect(fake.order).toEqual([
      "job://rendered",
      "job://render-failed",
      "job://save-progress",
      "intake://job-created",
      "intake://scan-progress",
      "app://open-settings",
      "app://open-about",
      "app://close-requested",
      "intake_current",
    ]);
    expect(t.access.get().job?.rev).toBe(3);
    expect(t.watched).toEqual([3]);

    fake.handlers.get("job://rendered")!(rendered(3, { job: 1 }));
    expect(t.access.get().shown?.rev).toBe(3);
    fake.handlers.get("app://open-about")!(null);
    expect(panelStore.getState().aboutOpen).toBe(true);
    fake.handlers.get("app://open-settings")!(null);
    expect(panelStore.getState().settingsOpen).toBe(true);
    fake.handlers.get("app://close-requested")!(null);
    expect(t.closes).toEqual(["close"]);

    stop();
    expect(fake.stopped).toHaveLength(8);
  });

  it("intake and scan progress for another window change nothing here", async () => {
    const fake = fakeShell(view());
    setTransport(fake.shell);
    const t = targets();
    wireWindowEvents(t.targets);
    await settle();
    const before = t.access.get();
    fake.handlers.get("intake://job-created")!(view({ window: "job-9", job: jobInfo() }));
    fake.handlers.get("intake://scan-progress")!({ window: "job-9", progress: { found: 3 } });
    expect(t.access.get()).toBe(before);
    expect(scanProgressStore.getState().progress).toBeNull();

    fake.handlers.get("intake://scan-progress")!({ window: "job-1", progress: { found: 4 } });
    expect(scanProgressStore.getState().progress).toEqual({ found: 4 });
    fake.handlers.get("intake://job-created")!(view({ job: jobInfo({ rev: 2 }), opening: true }));
    expect(scanProgressStore.getState().progress).toEqual({ found: 4 });
    fake.handlers.get("intake://job-created")!(view({ job: jobInfo({ rev: 2 }), opening: false }));
    expect(scanProgressStore.getState().progress).toBeNull();
  });

  it("a render that came before its job's answer is handed in when the job is adopted", async () => {
    const fake = fakeShell(view());
    setTransport(fake.shell);
    const t = targets();
    wireWindowEvents(t.targets);
    await settle();
    // Home: the job is not here yet, so the event changes nothing now.
    fake.handlers.get("job://rendered")!(rendered(1, { job: 4 }));
    expect(t.access.get().shown).toBeNull();
    t.access.dispatch({ type: "opened", info: jobInfo({ job: 4, rev: 1 }) });
    adoptHeldRender(t.access);
    expect(t.access.get().shown?.rev).toBe(1);
    // Held once: another job adopted later does not get it.
    t.access.dispatch({ type: "closed" });
    t.access.dispatch({ type: "opened", info: jobInfo({ job: 4, rev: 1 }) });
    adoptHeldRender(t.access);
    expect(t.access.get().shown).toBeNull();
    // A failure is held the same way; one for another job is not handed in.
    t.access.dispatch({ type: "closed" });
    fake.handlers.get("job://render-failed")!(renderFailed(1, { job: 5 }));
    t.access.dispatch({ type: "opened", info: jobInfo({ job: 6, rev: 1 }) });
    adoptHeldRender(t.access);
    expect(t.access.get().failed).toBeNull();
  });

  it("a render's outcome refreshes the rows, whose status came with an older info", async () => {
    const busy = jobInfo({ job: 1, rev: 2, mode: "Separate", files: [file(1, { status: "Rendering" }), file(2)] });
    const answers: Record<string, FileView["status"]> = { rendered: "Ready", failed: "Failed" };
    let now = "rendered";
    const fake = fakeShell(view({ job: busy }), null, (job) =>
      job === 1 ? { ...busy, files: [file(1, { status: answers[now] }), file(2)] } : Promise.reject({ code: "engine.no_job" }),
    );
    setTransport(fake.shell);
    const t = targets();
    wireWindowEvents(t.targets);
    await settle();
    expect(t.access.get().job?.files[0]?.status).toBe("Rendering");

    fake.handlers.get("job://rendered")!(rendered(2, { job: 1 }));
    await settle();
    expect(t.access.get().shown?.rev).toBe(2);
    expect(t.access.get().job?.files.map((f) => f.status)).toEqual(["Ready", "Ready"]);

    now = "failed";
    fake.handlers.get("job://render-failed")!(renderFailed(2, { job: 1 }));
    await settle();
    expect(t.access.get().failed?.rev).toBe(2);
    expect(t.access.get().job?.files[0]?.status).toBe("Failed");
    expect(fake.order.filter((c) => c === "job_info")).toHaveLength(2);

    // An outcome held for a job not yet here refreshes once the job is adopted.
    t.access.dispatch({ type: "closed" });
    fake.handlers.get("job://rendered")!(rendered(2, { job: 1 }));
    await settle();
    expect(fake.order.filter((c) => c === "job_info")).toHaveLength(2);
    now = "rendered";
    t.access.dispatch({ type: "opened", info: busy });
    adoptHeldRender(t.access);
    await settle();
    expect(t.access.get().job?.files[0]?.status).toBe("Ready");
  });

  it("a teardown before the listening completes stops what comes in later; a failure ends the sequence", async () => {
    const fake = fakeShell(view());
    setTransport(fake.shell);
    const stop = wireWindowEvents(targets().targets);
    stop();
    await settle();
    expect(fake.order).toEqual(["job://rendered"]);
    expect(fake.stopped).toEqual(["job://rendered"]);

    const failing = fakeShell(view(), "intake://job-created");
    setTransport(failing.shell);
    const errors: unknown[] = [];
    const error = console.error;
    console.error = (...args: unknown[]) => void errors.push(args[0]);
    try {
      wireWindowEvents(targets().targets);
      await settle();
    } finally {
      console.error = error;
    }
    expect(failing.order).toEqual(["job://rendered", "job://render-failed", "job://save-progress"]);
    expect(errors).toEqual(["intake"]);
  });
});

describe("shortcuts", () => {
  const input = { tagName: "INPUT" } as unknown as EventTarget;
  const select = { tagName: "SELECT" } as unknown as EventTarget;
  const editable = { tagName: "DIV", isContentEditable: true } as unknown as EventTarget;
  const body = { tagName: "BODY" } as unknown as EventTarget;
  const key = (k: string, mods: string, target: EventTarget = body) => ({
    key: k,
    ctrlKey: mods.includes("c"),
    metaKey: mods.includes("m"),
    altKey: mods.includes("a"),
    target,
  });
  it.each<[string, ReturnType<typeof key>, Intent | null]>([
    ["Escape closes", key("Escape", ""), "close"],
    ["Escape on a drop-down is the drop-down's", key("Escape", "", select), null],
    ["Ctrl+S saves", key("s", "c"), "save"],
    ["Cmd+Shift+S saves", key("S", "m"), "save"],
    ["Ctrl+Alt+S does nothing", key("s", "ca"), null],
    ["S alone does nothing", key("s", ""), null],
    ["Ctrl+= zooms in", key("=", "c"), "zoomIn"],
    ["Ctrl++ zooms in", key("+", "c"), "zoomIn"],
    ["Ctrl+- zooms out", key("-", "c"), "zoomOut"],
    ["Ctrl+_ zooms out", key("_", "c"), "zoomOut"],
    ["Ctrl+0 resets", key("0", "c"), "zoomReset"],
    ["Cmd+, opens Settings", key(",", "m"), "settings"],
    ["Ctrl+V pastes", key("v", "c"), "paste"],
    ["Ctrl+V in a field is the field's", key("v", "c", input), null],
    ["Ctrl+V in editable text is the text's", key("v", "c", editable), null],
    ["Ctrl+X is nothing", key("x", "c"), null],
  ])("%s", (_name, event, intent) => {
    expect(shortcutFor(event)).toBe(intent);
  });
});
