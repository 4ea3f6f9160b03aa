import { describe, expect, it } from "vitest";
import type { SaveOutcome } from "../src/bindings";
import {
  canSave,
  initialWindowState,
  isQuestionOpen,
  isStaleShown,
  isWaiting,
  windowReducer,
  type WindowAction,
  type WindowState,
} from "../src/store/windowState";
import { createWindowStore } from "../src/store/stores";
import { appError, file, jobInfo, options, rendered, renderFailed } from "./fixtures";

const reduce = (state: WindowState, ...actions: WindowAction[]) => actions.reduce(windowReducer, state);
/** A window showing job 1 at revision 3. */
const withJob = (over: Partial<WindowState> = {}): WindowState => ({
  ...reduce(initialWindowState, { type: "opened", info: jobInfo({ rev: 3, rendered: rendered(3) }) }),
  ...over,
});
const pasteJob = () => withJob({ job: jobInfo({ rev: 3, paste: { edited: false, unsaved: false } as never }) });
const saved: SaveOutcome = { status: "Saved", file_name: "a.pdf", path: "/x/a.pdf" };
const asking: SaveOutcome = {
  status: "NeedsDecision",
  kind: "Collision",
  file_name: "a.pdf",
  folder: "/x",
  folder_name: "x",
  keep_both_name: "a (2).pdf",
  batch: null,
};

type Case = [name: string, state: () => WindowState, action: WindowAction, check: (s: WindowState, before: WindowState) => void];
const same: Case[3] = (s, before) => expect(s).toBe(before);

// Every action, applying and not applying.
const cases: Case[] = [
  ["intake: a new job is adopted, zoom and unit kept", () => ({ ...initialWindowState, zoom: "actual", customUnit: "Mm", issues: [{} as never] }),
    { type: "intake", view: { job: jobInfo({ rev: 5 }), error: null, opening: true } },
    (s) => expect([s.job?.job, s.requestedRev, s.zoom, s.customUnit, s.issues, s.opening]).toEqual([1, 5, "actual", "Mm", [], true])],
  ["intake: the same job is merged, opening and notice set", () => withJob({ options: options({ body_size_pt: 13 }) }),
    { type: "intake", view: { job: jobInfo({ rev: 9 }), error: appError(), opening: false } },
    (s) => expect([s.requestedRev, s.options?.body_size_pt, s.notice?.code]).toEqual([9, 13, "core.io"])],
  ["intake: no job in the view keeps the window's job", () => withJob(),
    { type: "intake", view: { job: null, error: appError("x"), opening: true } },
    (s) => expect([s.job?.job, s.notice?.code, s.opening, s.homeError]).toEqual([1, "x", true, null])],
  ["intake: neither job nor error resets but keeps the zoom; the unit returns to Inch", () => ({ ...initialWindowState, zoom: "fit-page", customUnit: "Mm", homeError: appError() }),
    { type: "intake", view: { job: null, error: null, opening: false } },
    (s) => expect([s.zoom, s.customUnit, s.homeError]).toEqual(["fit-page", "Inch", null])],
  ["opened: the window's own job changes nothing", () => withJob({ paste: { text: "edited", textDirty: true, view: "text", question: null } }),
    { type: "opened", info: jobInfo({ rev: 7 }) }, same],
  ["opened: another job is adopted", () => withJob({ notice: appError(), dirty: true }),
    { type: "opened", info: jobInfo({ job: 2, rev: 4 }) },
    (s) => expect([s.job?.job, s.requestedRev, s.notice, s.dirty, s.shown]).toEqual([2, 4, null, false, null])],
  ["openFailed: with a job it is the notice", () => withJob(), { type: "openFailed", error: appError() },
    (s) => expect([s.notice?.code, s.homeError]).toEqual(["core.io", null])],
  ["openFailed: without a job it is Home's error", () => initialWindowState, { type: "openFailed", error: appError() },
    (s) => expect([s.notice, s.homeError?.code]).toEqual([null, "core.io"])],
  ["closed: the initial state with the zoom kept", () => withJob({ zoom: "actual" }), { type: "closed" },
    (s) => expect(s).toEqual({ ...initialWindowState, zoom: "actual" })],
  ["edited: dirty and the save state idle", () => withJob({ save: { status: "saved", fileName: "a", path: "b" } }),
    { type: "edited", options: options({ body_size_pt: 12 }) },
    (s) => expect([s.dirty, s.save.status, s.options?.body_size_pt]).toEqual([true, "idle", 12])],
  ["customUnit: set", () => withJob(), { type: "customUnit", unit: "Mm" }, (s) => expect(s.customUnit).toBe("Mm")],
  ["customUnit: the unit already set changes nothing", () => withJob(), { type: "customUnit", unit: "Inch" }, same],
  ["checked: the issues", () => withJob(), { type: "checked", issues: [{ field: "body_size", code: "body_size", vars: {} }] },
    (s) => expect(s.issues).toHaveLength(1)],
  ["fieldValid false: a listed field moves to the end, once", () => withJob({ invalidFields: ["margin_top", "title"] }),
    { type: "fieldValid", field: "margin_top", valid: false }, (s) => expect(s.invalidFields).toEqual(["title", "margin_top"])],
  ["fieldValid true: the field leaves the list", () => withJob({ invalidFields: ["margin_top", "title"] }),
    { type: "fieldValid", field: "margin_top", valid: true }, (s) => expect(s.invalidFields).toEqual(["title"])],
  ["fieldValid true for an unlisted field changes nothing", () => withJob(), { type: "fieldValid", field: "title", valid: true }, same],
  ["sendFailed: notice, dirty dropped", () => withJob({ dirty: true }), { type: "sendFailed", error: appError() },
    (s) => expect([s.notice?.code, s.dirty]).toEqual(["core.io", false])],
  ["rendered: the requested revision is shown and the spinner goes off", () => withJob({ requestedRev: 4, spinner: true, failed: renderFailed(3) }),
    { type: "rendered", event: rendered(4) }, (s) => expect([s.shown?.rev, s.spinner, s.failed]).toEqual([4, false, null])],
  ["rendered: an older revision is dropped", () => withJob({ requestedRev: 4 }), { type: "rendered", event: rendered(3) }, same],
  ["rendered: another document of the job is dropped", () => withJob(), { type: "rendered", event: rendered(5, { doc: 2 }) }, same],
  ["rendered: another job is dropped", () => withJob(), { type: "rendered", event: rendered(5, { job: 2 }) }, same],
  ["rendered: without a job it is dropped", () => initialWindowState, { type: "rendered", event: rendered(5) }, same],
  ["renderFailed: current, shown stays", () => withJob({ requestedRev: 4, spinner: true }), { type: "renderFailed", event: renderFailed(4) },
    (s) => expect([s.failed?.rev, s.shown?.rev, s.spinner]).toEqual([4, 3, false])],
  ["renderFailed: older revision dropped", () => withJob({ requestedRev: 4 }), { type: "renderFailed", event: renderFailed(2) }, same],
  ["spinnerDue: the requested revision still awaited", () => withJob({ requestedRev: 4 }), { type: "spinnerDue", rev: 4 },
    (s) => expect(s.spinner).toBe(true)],
  ["spinnerDue: a revision no longer requested", () => withJob({ requestedRev: 5 }), { type: "spinnerDue", rev: 4 }, same],
  ["spinnerDue: the result already arrived", () => reduce(withJob({ requestedRev: 4 }), { type: "rendered", event: rendered(4) }),
    { type: "spinnerDue", rev: 4 }, same],
  ["spinnerDue: a skipped job never waits", () => withJob({ requestedRev: 4, job: jobInfo({ rev: 4, skipped: {} as never }) }),
    { type: "spinnerDue", rev: 4 }, same],
  ["zoom: set", () => withJob(), { type: "zoom", zoom: "actual" }, (s) => expect(s.zoom).toBe("actual")],
  ["zoom: the same mode changes nothing", () => withJob(), { type: "zoom", zoom: "fit-width" }, same],
  ["saveStarted", () => withJob(), { type: "saveStarted" }, (s) => expect(s.save.status).toBe("saving")],
  ["saveOutcome Saved: the toast, batch ended", () => withJob({ batch: { done: 1, total: 2, current: null } }),
    { type: "saveOutcome", outcome: saved }, (s) => expect([s.save, s.batch]).toEqual([{ status: "saved", fileName: "a.pdf", path: "/x/a.pdf" }, null])],
  ["saveOutcome NeedsDecision: asking with the whole outcome", () => withJob(), { type: "saveOutcome", outcome: asking },
    (s) => expect(s.save).toEqual({ status: "asking", question: asking })],
  ["saveOutcome Failed", () => withJob(), { type: "saveOutcome", outcome: { status: "Failed", error: appError() as never } },
    (s) => expect(s.save.status).toBe("failed")],
  ["saveOutcome Finished: the summary", () => withJob(),
    { type: "saveOutcome", outcome: { status: "Finished", summary: { saved: 2, failed: 0, skipped: 0, not_saved: 0, cancelled: false, files: [] } } },
    (s) => expect(s.save.status === "summary" && s.save.summary.saved).toBe(2)],
  ["saveFailed: batch ended", () => withJob({ batch: { done: 1, total: 2, current: null } }), { type: "saveFailed", error: appError() },
    (s) => expect([s.save.status, s.batch]).toEqual(["failed", null])],
  ["saveDismissed", () => withJob({ save: { status: "saved", fileName: "a", path: "b" } }), { type: "saveDismissed" },
    (s) => expect(s.save.status).toBe("idle")],
  ["saveDismissed when idle changes nothing", () => withJob(), { type: "saveDismissed" }, same],
  ["outputChanged: the matching job", () => withJob(), { type: "outputChanged", job: 1, output: { folder: "/y" } as never },
    (s) => expect(s.job?.output).toEqual({ folder: "/y" })],
  ["outputChanged: another job", () => withJob(), { type: "outputChanged", job: 2, output: {} as never }, same],
  ["jobUpdated: the same document keeps shown unless newer", () => withJob({ requestedRev: 6 }),
    { type: "jobUpdated", info: jobInfo({ rev: 5, rendered: rendered(2) }) },
    (s, before) => { expect(s.shown).toBe(before.shown); expect(s.requestedRev).toBe(6); }],
  ["jobUpdated: a newer render replaces shown", () => withJob(), { type: "jobUpdated", info: jobInfo({ rev: 5, rendered: rendered(5) }) },
    (s) => expect(s.shown?.rev).toBe(5)],
  ["jobUpdated: another document replaces shown and failed at once, even older", () => withJob({ spinner: true, requestedRev: 6 }),
    { type: "jobUpdated", info: jobInfo({ doc: 2, rev: 4, rendered: rendered(1, { doc: 2 }), failed: renderFailed(2, { doc: 2 }) }) },
    (s) => expect([s.shown?.rev, s.failed?.rev, s.spinner, s.requestedRev]).toEqual([1, 2, false, 6])],
  ["jobUpdated: never replaces the page's options", () => withJob({ options: options({ body_size_pt: 14 }) }),
    { type: "jobUpdated", info: jobInfo({ rev: 4 }) }, (s) => expect(s.options?.body_size_pt).toBe(14)],
  ["jobUpdated: another job", () => withJob(), { type: "jobUpdated", info: jobInfo({ job: 2 }) }, same],
  ["filesChanged: the matching job", () => withJob(), { type: "filesChanged", job: 1, files: [file(1), file(2)] },
    (s) => expect(s.job?.files).toHaveLength(2)],
  ["filesChanged: another job", () => withJob(), { type: "filesChanged", job: 2, files: [] }, same],
  ["progress with a file replaces its row", () => withJob({ job: jobInfo({ files: [file(1), file(2)] }) }),
    { type: "progress", event: { job: 1, file: file(2, { status: "Saved" }), done: 1, total: 2, current: "f2.md" } },
    (s) => expect([s.job?.files.map((f) => f.status), s.batch]).toEqual([["Ready", "Saved"], { done: 1, total: 2, current: "f2.md" }])],
  ["progress without a file updates only the batch line", () => withJob(),
    { type: "progress", event: { job: 1, file: null, done: 0, total: 2, current: null } },
    (s, before) => { expect(s.job).toBe(before.job); expect(s.batch?.total).toBe(2); }],
  ["progress for another job", () => withJob(), { type: "progress", event: { job: 2, file: null, done: 0, total: 2, current: null } }, same],
  ["dismissNotice", () => withJob({ notice: appError() }), { type: "dismissNotice" }, (s) => expect(s.notice).toBe(null)],
  ["dismissNotice without a notice", () => withJob(), { type: "dismissNotice" }, same],
  ["pasteTextLoaded: the matching job", () => pasteJob(), { type: "pasteTextLoaded", job: 1, text: "hi" }, (s) => expect(s.paste.text).toBe("hi")],
  ["pasteTextLoaded: edited text is kept", () => ({ ...pasteJob(), paste: { ...initialWindowState.paste, text: "mine", textDirty: true } }),
    { type: "pasteTextLoaded", job: 1, text: "theirs" }, same],
  ["pasteTextLoaded: another job", () => pasteJob(), { type: "pasteTextLoaded", job: 2, text: "x" }, same],
  ["textEdited: dirty, save idle", () => ({ ...pasteJob(), save: { status: "saved", fileName: "a", path: "b" } }), { type: "textEdited", text: "x" },
    (s) => expect([s.paste.text, s.paste.textDirty, s.save.status]).toEqual(["x", true, "idle"])],
  ["textSent: the same text clears dirty", () => ({ ...pasteJob(), spinner: true, paste: { ...initialWindowState.paste, text: "a", textDirty: true } }),
    { type: "textSent", job: 1, rev: 8, text: "a", output: { folder: "/z" } as never },
    (s) => expect([s.paste.textDirty, s.requestedRev, s.spinner, s.job?.output]).toEqual([false, 8, false, { folder: "/z" }])],
  ["textSent: text edited meanwhile stays dirty", () => ({ ...pasteJob(), paste: { ...initialWindowState.paste, text: "ab", textDirty: true } }),
    { type: "textSent", job: 1, rev: 8, text: "a", output: {} as never }, (s) => expect(s.paste.textDirty).toBe(true)],
  ["textSent: another job", () => pasteJob(), { type: "textSent", job: 2, rev: 8, text: "a", output: {} as never }, same],
  ["pasteReplaced", () => ({ ...pasteJob(), paste: { ...initialWindowState.paste, text: "a", textDirty: true } }), { type: "pasteReplaced" },
    (s) => expect([s.paste.text, s.paste.textDirty]).toEqual([null, false])],
  ["pasteView", () => pasteJob(), { type: "pasteView", view: "text" }, (s) => expect(s.paste.view).toBe("text")],
  ["pasteView: the same view", () => pasteJob(), { type: "pasteView", view: "preview" }, same],
  ["pasteAsk", () => pasteJob(), { type: "pasteAsk", question: "discard" }, (s) => expect(s.paste.question).toBe("discard")],
  ["pasteAnswered", () => ({ ...pasteJob(), paste: { ...initialWindowState.paste, question: "replace" } }), { type: "pasteAnswered" },
    (s) => expect(s.paste.question).toBe(null)],
  ["pasteAnswered with no question open", () => pasteJob(), { type: "pasteAnswered" }, same],
];

describe("windowReducer", () => {
  it.each(cases)("%s", (_, state, action, check) => {
    const before = state();
    const frozen = structuredClone(before);
    const after = windowReducer(before, action);
    check(after, before);
    expect(before).toEqual(frozen); // the reducer never writes into the state it was given
  });

  it("covers all thirty actions", () => {
    const types = new Set(cases.map(([, , a]) => a.type));
    types.add("sent"); // rule 5's own test below
    expect(types.size).toBe(30);
  });

  it("rule 5: dirty clears only when the options sent are still the store's object", () => {
    const sentOptions = options();
    const sending = withJob({ options: sentOptions, dirty: true, spinner: true });
    const done = windowReducer(sending, { type: "sent", rev: 4, options: sentOptions });
    expect([done.dirty, done.requestedRev, done.spinner]).toEqual([false, 4, false]);
    // An edit during the send: an equal-looking but new object keeps the mark.
    const edited = windowReducer(sending, { type: "edited", options: { ...sentOptions } });
    expect(windowReducer(edited, { type: "sent", rev: 4, options: sentOptions }).dirty).toBe(true);
    // Revisions only move up.
    expect(windowReducer(withJob({ requestedRev: 9 }), { type: "sent", rev: 4, options: sentOptions }).requestedRev).toBe(9);
  });

  it("the typical cycle: send, spinner timer, late and early renders", () => {
    let s = withJob(); // requested 3, shown 3
    const o = options({ body_size_pt: 12 });
    s = reduce(s, { type: "edited", options: o }, { type: "checked", issues: [] }, { type: "sent", rev: 4, options: o });
    expect([s.dirty, s.requestedRev, isWaiting(s), isStaleShown(s)]).toEqual([false, 4, true, true]);
    const early = reduce(s, { type: "rendered", event: rendered(4) }, { type: "spinnerDue", rev: 4 });
    expect(early.spinner).toBe(false);
    const late = reduce(s, { type: "spinnerDue", rev: 4 });
    expect(late.spinner).toBe(true);
    expect(reduce(late, { type: "rendered", event: rendered(3) })).toBe(late);
    expect(reduce(late, { type: "rendered", event: rendered(4) }).spinner).toBe(false);
  });
});

describe("canSave and isQuestionOpen", () => {
  const separate = (converts: boolean) =>
    withJob({ job: jobInfo({ mode: "Separate", files: [file(1, { converts: false }), file(2, { converts })], skipped: {} as never }) });
  const table: [string, WindowState, boolean][] = [
    ["a job with a shown render", withJob(), true],
    ["no job", initialWindowState, false],
    ["busy", withJob({ job: jobInfo({ busy: true }) }), false],
    ["nothing shown and not waiting", withJob({ shown: null, requestedRev: 0 }), false],
    ["nothing shown but waiting", withJob({ shown: null, requestedRev: 4 }), true],
    ["skipped", withJob({ job: jobInfo({ skipped: {} as never }) }), false],
    ["the current failure", withJob({ failed: renderFailed(3) }), false],
    ["an older failure", withJob({ failed: renderFailed(2) }), true],
    ["Separate with a file that converts, even skipped", separate(true), true],
    ["Separate with none that converts", separate(false), false],
    ["issues", withJob({ issues: [{} as never] }), false],
    ["unreadable fields", withJob({ invalidFields: ["title"] }), false],
    ["saving", withJob({ save: { status: "saving" } }), false],
    ["a save question", withJob({ save: { status: "asking", question: asking as never } }), false],
    ["a save failure", withJob({ save: { status: "failed", error: appError() } }), false],
    ["a paste question", withJob({ paste: { ...initialWindowState.paste, question: "replace" } }), false],
    ["the large-file question", withJob({ job: jobInfo({ large: {} as never }) }), false],
    ["the saved toast", withJob({ save: { status: "saved", fileName: "a", path: "b" } }), true],
  ];
  it.each(table)("%s", (_, state, expected) => {
    expect(canSave(state)).toBe(expected);
  });
  it("isQuestionOpen", () => {
    expect(isQuestionOpen(withJob())).toBe(false);
    expect(isQuestionOpen(withJob({ save: { status: "failed", error: appError() } }))).toBe(true);
  });
});

describe("windowStore", () => {
  it("notifies nobody for an action that does not apply, and keeps dispatch across a reset", () => {
    const store = createWindowStore();
    let calls = 0;
    store.subscribe(() => calls++);
    store.getState().dispatch({ type: "dismissNotice" });
    expect(calls).toBe(0);
    store.getState().dispatch({ type: "opened", info: jobInfo() });
    store.getState().dispatch({ type: "closed" });
    expect(calls).toBe(2);
    expect(typeof store.getState().dispatch).toBe("function");
    expect(store.getState().job).toBe(null);
  });
});
