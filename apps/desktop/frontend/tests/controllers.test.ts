import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { JobInfo, SaveOutcome, SaveResult } from "../src/bindings";
import {
  createOptionsController,
  type OptionsServices,
  type StoreAccess,
} from "../src/controllers/optionsController";
import { createPasteController, type PasteServices } from "../src/controllers/pasteController";
import { createWindowStore } from "../src/store/stores";
import { appError, file, jobInfo, options, rendered } from "./fixtures";

/** A promise whose settling the test decides. */
function later<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

function windowWith(info: JobInfo | null): StoreAccess {
  const store = createWindowStore();
  if (info !== null) store.getState().dispatch({ type: "opened", info });
  return { get: () => store.getState(), dispatch: (action) => store.getState().dispatch(action) };
}

const outcomeSaved: SaveOutcome = { status: "Saved", file_name: "f1.pdf", path: "/tmp/f1.pdf" };
const saveResult = (outcome: SaveOutcome = outcomeSaved, over: Partial<SaveResult> = {}): SaveResult => ({
  outcome,
  output: { folder: "/out" } as SaveResult["output"],
  files: [file(1)],
  close_window: false,
  ...over,
});
const batchAsk: SaveOutcome = {
  status: "NeedsDecision",
  kind: "Collision",
  file_name: "f2.pdf",
  folder: "/out",
  folder_name: "out",
  keep_both_name: "f2 (2).pdf",
  batch: { done: 1, total: 3, remaining: 2 },
};

function optionsServices(calls: string[], over: Partial<OptionsServices> = {}): OptionsServices {
  const log =
    <A extends unknown[], R>(name: string, answer: (...args: A) => R) =>
    async (...args: A) => {
      calls.push(name);
      return answer(...args);
    };
  return {
    check: log("options_check", () => []),
    setOptions: log("job_set_options", () => ({ rev: 2, info: null })),
    save: log("job_save", () => saveResult()),
    saveWith: log("job_save_with", () => saveResult()),
    saveAnswer: log("job_save_answer", () => saveResult()),
    saveCancel: log("job_save_cancel", () => null),
    saveChooseFolder: log("job_save_choose_folder", () => null),
    chooseFolder: log("job_choose_folder", () => null),
    closeWindow: log("close", () => undefined),
    flushText: log("flush_text", () => true),
    ...over,
  };
}

// Lets every settled promise run its continuations.
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("option edits", () => {
  it("a burst of edits within 250 ms is checked and sent once, with the last options", async () => {
    const store = windowWith(jobInfo({ rendered: rendered(1) }));
    const calls: string[] = [];
    const sent: unknown[] = [];
    const controller = createOptionsController(
      store,
      optionsServices(calls, {
        setOptions: async (_job, o) => {
          calls.push("job_set_options");
          sent.push(o);
          return { rev: 2, info: null };
        },
      }),
    );
    let last = options();
    for (let i = 0; i < 10; i++) {
      if (i > 0) await vi.advanceTimersByTimeAsync(20);
      last = options({ body_size_pt: 10 + i });
      controller.edit(last);
    }
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(249);
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual(["options_check", "job_set_options"]);
    expect(sent).toEqual([last]);
    expect(store.get().dirty).toBe(false);
    expect(store.get().requestedRev).toBe(2);
  });

  it("one margin edit gives one check, in the named size's unit, and one send", async () => {
    const store = windowWith(jobInfo({ options: options({ page_size: "A4" }) }));
    const units: string[] = [];
    const calls: string[] = [];
    const controller = createOptionsController(
      store,
      optionsServices(calls, {
        check: async (_o, unit) => {
          calls.push("options_check");
          units.push(unit);
          return [];
        },
      }),
    );
    controller.edit({ ...store.get().options!, margins: { Custom: { top: 20, right: 20, bottom: 20, left: 20 } } });
    await vi.advanceTimersByTimeAsync(250);
    expect(calls).toEqual(["options_check", "job_set_options"]);
    expect(units).toEqual(["Mm"]);
  });

  it("an edit during the check starts over: the older options are never sent", async () => {
    const store = windowWith(jobInfo());
    const checking = later<[]>();
    const sent: unknown[] = [];
    let checks = 0;
    const controller = createOptionsController(
      store,
      optionsServices([], {
        check: () => (++checks === 1 ? checking.promise : Promise.resolve([])),
        setOptions: async (_job, o) => {
          sent.push(o);
          return { rev: 2, info: null };
        },
      }),
    );
    const first = options({ body_size_pt: 12 });
    const second = options({ body_size_pt: 13 });
    store.dispatch({ type: "edited", options: first });
    const flushed = controller.flush();
    store.dispatch({ type: "edited", options: second });
    checking.resolve([]);
    expect(await flushed).toBe(true);
    expect(sent).toEqual([second]);
    expect(checks).toBe(2);
  });

  it("a flush asked for while one runs with the same options joins it", async () => {
    const store = windowWith(jobInfo());
    const calls: string[] = [];
    const controller = createOptionsController(store, optionsServices(calls));
    store.dispatch({ type: "edited", options: options({ body_size_pt: 17 }) });
    const answers = await Promise.all([controller.flush(), controller.flush()]);
    expect(answers).toEqual([true, true]);
    expect(calls).toEqual(["options_check", "job_set_options"]);
  });

  it.each([
    ["an unreadable field", { invalid: true, issues: [] }, false],
    ["issues from the check", { invalid: false, issues: [{ field: "margin_top", code: "x", vars: {} }] }, false],
  ] as const)("%s: flush answers false and nothing is sent", async (_name, { invalid, issues }, answer) => {
    const store = windowWith(jobInfo({ rendered: rendered(1) }));
    const calls: string[] = [];
    const controller = createOptionsController(
      store,
      optionsServices(calls, {
        check: async () => {
          calls.push("options_check");
          return [...issues];
        },
      }),
    );
    if (invalid) store.dispatch({ type: "fieldValid", field: "margin_top", valid: false });
    store.dispatch({ type: "edited", options: options({ body_size_pt: 14 }) });
    expect(await controller.flush()).toBe(answer);
    expect(calls).not.toContain("job_set_options");
    await controller.save();
    expect(calls).not.toContain("job_save");
  });

  it("a failed send becomes the notice; a failed check reaches the caller and stores nothing", async () => {
    const store = windowWith(jobInfo());
    const controller = createOptionsController(
      store,
      optionsServices([], {
        setOptions: () => Promise.reject(appError("core.send")),
      }),
    );
    store.dispatch({ type: "edited", options: options({ body_size_pt: 9 }) });
    expect(await controller.flush()).toBe(false);
    expect(store.get().notice?.code).toBe("core.send");

    const checking = createOptionsController(
      store,
      optionsServices([], { check: () => Promise.reject(new Error("bridge")) }),
    );
    store.dispatch({ type: "dismissNotice" });
    store.dispatch({ type: "edited", options: options({ body_size_pt: 8 }) });
    await expect(checking.flush()).rejects.toThrow("bridge");
    expect(store.get().notice).toBeNull();
  });
});

describe("the spinner and revision gating", () => {
  it.each([
    ["a render within 200 ms shows no spinner", 150, false],
    ["a slower render turns it on until it arrives", 250, true],
  ])("%s", async (_name, renderAfter, spinnerBefore) => {
    const store = windowWith(jobInfo({ rev: 7, rendered: rendered(7) }));
    const controller = createOptionsController(store, optionsServices([], { setOptions: async () => ({ rev: 8, info: null }) }));
    store.dispatch({ type: "edited", options: options({ body_size_pt: 15 }) });
    await controller.flush();
    expect(store.get().requestedRev).toBe(8);
    // A late render of revision 7 is dropped.
    store.dispatch({ type: "rendered", event: rendered(7, { title: "old" }) });
    expect(store.get().shown?.title).toBe("T");
    await vi.advanceTimersByTimeAsync(renderAfter);
    expect(store.get().spinner).toBe(spinnerBefore);
    store.dispatch({ type: "rendered", event: rendered(8, { title: "new" }) });
    await vi.advanceTimersByTimeAsync(300);
    expect(store.get().spinner).toBe(false);
    expect(store.get().shown?.title).toBe("new");
  });
});

describe("saving", () => {
  const saveable = () => windowWith(jobInfo({ rendered: rendered(1) }));

  it("a second click while saving does nothing; text, then options, then the save", async () => {
    const store = saveable();
    const calls: string[] = [];
    const saving = later<SaveResult>();
    const controller = createOptionsController(
      store,
      optionsServices(calls, {
        save: () => {
          calls.push("job_save");
          return saving.promise;
        },
      }),
    );
    store.dispatch({ type: "edited", options: options({ body_size_pt: 16 }) });
    const first = controller.save();
    const second = controller.save();
    await settle();
    await controller.answer("Replace");
    saving.resolve(saveResult());
    await Promise.all([first, second]);
    expect(calls).toEqual(["flush_text", "options_check", "job_set_options", "job_save"]);
    expect(store.get().save).toEqual({ status: "saved", fileName: "f1.pdf", path: "/tmp/f1.pdf" });
    await controller.save();
    expect(calls.filter((c) => c === "job_save")).toHaveLength(2);
  });

  it("a result that closes the window closes it after the outcome is stored", async () => {
    const store = saveable();
    let stored: string | null = null;
    const controller = createOptionsController(
      store,
      optionsServices([], {
        save: async () => saveResult(outcomeSaved, { close_window: true }),
        closeWindow: async () => void (stored = store.get().save.status),
      }),
    );
    await controller.save();
    expect(stored).toBe("saved");
  });

  it("a failed save step becomes the save failure, made into an AppError", async () => {
    const store = saveable();
    const controller = createOptionsController(store, optionsServices([], { save: () => Promise.reject("gone") }));
    await controller.save();
    expect(store.get().save).toMatchObject({ status: "failed", error: { code: "core.internal", message: "gone" } });
  });

  it("the batch question: answers are single-flight; a cancelled folder dialog brings it back", async () => {
    const store = saveable();
    store.dispatch({ type: "saveOutcome", outcome: batchAsk });
    const calls: string[] = [];
    const answering = later<SaveResult>();
    const controller = createOptionsController(
      store,
      optionsServices(calls, {
        saveAnswer: (_job, answer) => {
          calls.push(`job_save_answer ${answer.choice} ${answer.apply_to_all}`);
          return answering.promise;
        },
      }),
    );
    const first = controller.answerBatch("KeepBoth", true);
    await controller.answerBatch("Skip", false);
    await controller.chooseFolderAndSave(true);
    answering.resolve(saveResult(batchAsk));
    await first;
    expect(calls).toEqual(["job_save_answer KeepBoth true"]);
    await controller.chooseFolderAndSave(true);
    expect(calls).toEqual(["job_save_answer KeepBoth true", "job_save_choose_folder"]);
    expect(store.get().save).toEqual({ status: "asking", question: batchAsk });
    // Dismissing a batch question cancels the batch.
    await controller.dismiss();
    expect(calls.at(-1)).toBe("job_save_cancel");
  });

  it("a cancelled folder dialog for a one-PDF save leaves no question; a folder saves again", async () => {
    const store = saveable();
    const unwritable: SaveOutcome = { ...batchAsk, kind: "Unwritable", batch: null } as SaveOutcome;
    store.dispatch({ type: "saveOutcome", outcome: unwritable });
    const calls: string[] = [];
    const controller = createOptionsController(store, optionsServices(calls));
    await controller.chooseFolderAndSave();
    expect(store.get().save.status).toBe("idle");
    expect(calls).toEqual(["job_choose_folder"]);

    const folder = { folder: "/docs" } as SaveResult["output"];
    let savedInto: unknown = null;
    const choosing = createOptionsController(
      store,
      optionsServices(calls, {
        chooseFolder: async () => folder,
        save: async () => {
          calls.push("job_save");
          savedInto = store.get().job?.output;
          return saveResult();
        },
      }),
    );
    store.dispatch({ type: "saveOutcome", outcome: unwritable });
    await choosing.chooseFolderAndSave();
    expect(savedInto).toBe(folder);
    expect(calls.slice(1)).toEqual(["flush_text", "job_save"]);
  });
});

function pasteWindow(over: Partial<JobInfo> = {}) {
  return windowWith(
    jobInfo({
      rendered: rendered(1),
      paste: { edited: false, unsaved: true, image: false, image_too: false },
      ...over,
    }),
  );
}

function pasteServices(calls: string[], over: Partial<PasteServices> = {}): PasteServices {
  return {
    loadText: async () => {
      calls.push("job_paste_text");
      return "loaded";
    },
    updateText: async (_job, text) => {
      calls.push(`job_update_text ${text}`);
      return { rev: 2, output: { folder: "/tmp" } as SaveResult["output"] };
    },
    paste: async (_job, replace) => {
      calls.push(`job_paste ${replace}`);
      return { status: "Replaced", job: jobInfo({ rev: 3, paste: { edited: false, unsaved: true, image: false, image_too: false } }) };
    },
    pasteImage: async (_job, replace) => {
      calls.push(`job_paste_image ${replace}`);
      return { status: "ConfirmReplace" };
    },
    closeWindow: async (discard) => {
      calls.push(`window_close ${discard}`);
      return "Closed";
    },
    watch: (rev) => calls.push(`watch ${rev}`),
    ...over,
  };
}

describe("pasted text", () => {
  it("a burst of typing is sent once, 250 ms after the last key", async () => {
    const store = pasteWindow();
    const calls: string[] = [];
    const controller = createPasteController(store, pasteServices(calls));
    for (const text of ["a", "ab", "abc"]) {
      controller.edit(text);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(150);
    expect(calls).toEqual(["job_update_text abc", "watch 2"]);
    expect(store.get().paste.textDirty).toBe(false);
  });

  it("sends never overlap and go in the order of the flushes", async () => {
    const store = pasteWindow();
    const events: string[] = [];
    const answers = [later<{ rev: number; output: SaveResult["output"] }>(), later<{ rev: number; output: SaveResult["output"] }>()];
    let n = 0;
    const controller = createPasteController(
      store,
      pasteServices([], {
        updateText: (_job, text) => {
          events.push(`start ${text}`);
          return answers[n++]!.promise;
        },
      }),
    );
    store.dispatch({ type: "textEdited", text: "one" });
    const first = controller.flush();
    await settle();
    store.dispatch({ type: "textEdited", text: "two" });
    const second = controller.flush();
    await settle();
    expect(events).toEqual(["start one"]);
    answers[0]!.resolve({ rev: 2, output: { folder: "/a" } as SaveResult["output"] });
    expect(await first).toBe(true);
    // Still dirty: "two" came in while "one" was on its way.
    expect(store.get().paste.textDirty).toBe(true);
    await settle();
    expect(events).toEqual(["start one", "start two"]);
    answers[1]!.resolve({ rev: 3, output: { folder: "/b" } as SaveResult["output"] });
    expect(await second).toBe(true);
    expect(store.get().paste.textDirty).toBe(false);
    expect(store.get().requestedRev).toBe(3);
  });

  it("pasting over edited text asks; yes pastes again, of the same kind, replacing the edits", async () => {
    const store = pasteWindow();
    const calls: string[] = [];
    let asks = 0;
    const controller = createPasteController(
      store,
      pasteServices(calls, {
        pasteImage: async (_job, replace) => {
          calls.push(`job_paste_image ${replace}`);
          return asks++ === 0
            ? { status: "ConfirmReplace" }
            : { status: "Replaced", job: jobInfo({ rev: 4, paste: { edited: false, unsaved: true, image: true, image_too: false } }) };
        },
      }),
    );
    await controller.pasteImage();
    expect(store.get().paste.question).toBe("replace");
    // A paste while the question is open does nothing.
    await controller.paste();
    await controller.answerReplace(true);
    expect(calls).toEqual(["job_paste_image false", "job_paste_image true", "watch 4", "job_paste_text"]);
    expect(store.get().paste).toMatchObject({ question: null, text: "loaded" });
  });

  it("a failing command becomes the window's notice", async () => {
    const store = pasteWindow();
    const controller = createPasteController(store, pasteServices([], { loadText: () => Promise.reject(appError("core.paste")) }));
    await controller.load();
    expect(store.get().notice?.code).toBe("core.paste");
  });
});

describe("the close request", () => {
  it.each([
    ["sent text: the back end decides and closes", {}, ["job_update_text typed", "watch 2", "window_close false"], null],
    [
      "the back end holds unsaved text: the discard question",
      { closeWindow: async () => "AskDiscard" as const },
      ["job_update_text typed", "watch 2"],
      "discard",
    ],
    [
      "the flush failed: the discard question, and the window is not asked",
      { updateText: () => Promise.reject(appError("core.io")) },
      [],
      "discard",
    ],
  ] as const)("%s", async (_name, over, calls, question) => {
    const store = pasteWindow();
    const seen: string[] = [];
    const services = pasteServices(seen, over as Partial<PasteServices>);
    const controller = createPasteController(store, services);
    store.dispatch({ type: "textEdited", text: "typed" });
    await controller.requestClose();
    expect(seen).toEqual(calls);
    expect(store.get().paste.question).toBe(question);
  });

  it("text typed while the flush runs opens the discard question instead of closing", async () => {
    const store = pasteWindow();
    const calls: string[] = [];
    const sending = later<{ rev: number; output: SaveResult["output"] }>();
    const controller = createPasteController(
      store,
      pasteServices(calls, {
        updateText: (_job, text) => {
          calls.push(`job_update_text ${text}`);
          return sending.promise;
        },
      }),
    );
    store.dispatch({ type: "textEdited", text: "first" });
    const closing = controller.requestClose();
    await settle();
    store.dispatch({ type: "textEdited", text: "first and more" });
    sending.resolve({ rev: 2, output: { folder: "/tmp" } as SaveResult["output"] });
    await closing;
    expect(calls).toEqual(["job_update_text first", "watch 2"]);
    expect(store.get().paste.question).toBe("discard");
  });

  it("a close request while the discard question is open does nothing; no keeps the window", async () => {
    const store = pasteWindow();
    const calls: string[] = [];
    const controller = createPasteController(store, pasteServices(calls));
    store.dispatch({ type: "pasteAsk", question: "discard" });
    await controller.requestClose();
    await controller.answerDiscard(false);
    expect(calls).toEqual([]);
    expect(store.get().paste.question).toBeNull();
    store.dispatch({ type: "pasteAsk", question: "discard" });
    await controller.answerDiscard(true);
    expect(calls).toEqual(["window_close true"]);
  });
});
