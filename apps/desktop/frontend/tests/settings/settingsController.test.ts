import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { OptionIssue } from "../../src/bindings";
import { defaultsUnit, initialSettingsState, withFieldValidity } from "../../src/settings/settingsController";
import { appError, options } from "../fixtures";
import { settingsRecord, settingsRig, settingsView, withMargins } from "./fixtures";

/** A promise whose settling the test decides. */
function later<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const issue: OptionIssue = { field: "margin_top", code: "margin_negative", vars: {} };

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("settings controller: load", () => {
  it("fills the store from the answer and keeps the custom unit", async () => {
    const { store, controller } = settingsRig(
      { get: async () => settingsView({ notice: "Recovered", region_page_size: "A4" }) },
      { customUnit: "Mm", issues: [issue], invalidFields: ["page_width"], error: appError() },
    );
    await controller.load();
    expect(store.get()).toEqual({
      ...initialSettingsState,
      settings: settingsRecord(),
      regionPageSize: "A4",
      notice: "Recovered",
      customUnit: "Mm",
    });
  });

  it("a failure sets only the error", async () => {
    const { store, controller } = settingsRig(
      { get: () => Promise.reject(appError("core.settings")) },
      { settings: settingsRecord(), issues: [issue] },
    );
    await controller.load();
    expect(store.get().error?.code).toBe("core.settings");
    expect(store.get().settings).toEqual(settingsRecord());
    expect(store.get().issues).toEqual([issue]);
  });
});

describe("settings controller: edits", () => {
  it("five quick edits give one check and one save, 250 ms after the last", async () => {
    const { store, calls, controller } = settingsRig();
    for (const m of ["a", "b", "c", "d", "e"]) {
      controller.edit(withMargins(m));
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(store.get().settings).toEqual(withMargins("e"));
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(150);
    expect(calls).toEqual(["options_check Inch e", "settings_set e"]);
  });

  it("an edit during the check starts again and sends only the newer settings", async () => {
    const first = later<OptionIssue[]>();
    let checks = 0;
    const { calls, controller } = settingsRig({
      check: (defaults) => {
        calls.push(`options_check ${String(defaults.margins)}`);
        return ++checks === 1 ? first.promise : Promise.resolve([]);
      },
    });
    controller.edit(withMargins("old"));
    const flushed = controller.flush();
    await vi.advanceTimersByTimeAsync(0);
    controller.edit(withMargins("new"));
    first.resolve([]);
    expect(await flushed).toBe(true);
    expect(calls).toEqual(["options_check old", "options_check new", "settings_set new"]);
    // The restart cancelled the quiet timer of the second edit.
    await vi.advanceTimersByTimeAsync(500);
    expect(calls).toHaveLength(3);
  });

  it("invalid fields hold everything back", async () => {
    const { calls, controller } = settingsRig({}, { invalidFields: ["margin_top"] });
    controller.edit(withMargins("a"));
    expect(await controller.flush()).toBe(false);
    await vi.advanceTimersByTimeAsync(500);
    expect(calls).toEqual([]);
  });

  it("issues are stored and nothing is saved; mended, the settings go out", async () => {
    let answer: OptionIssue[] = [issue];
    const { store, calls, controller } = settingsRig({
      check: async () => (calls.push("options_check"), answer),
    });
    controller.edit(withMargins("a"));
    expect(await controller.flush()).toBe(false);
    expect(store.get().issues).toEqual([issue]);
    // Nothing pending: the answer is whether the last check was clean.
    expect(await controller.flush()).toBe(false);
    answer = [];
    controller.edit(withMargins("b"));
    expect(await controller.flush()).toBe(true);
    expect(store.get().issues).toEqual([]);
    expect(calls).toEqual(["options_check", "options_check", "settings_set b"]);
  });

  it("a failed save is kept as the error, cleared by a later save, and tried again by the next flush", async () => {
    let fail = true;
    const { store, calls, controller } = settingsRig({
      set: async (s) => {
        calls.push(`settings_set ${String(s.defaults.margins)}`);
        if (fail) throw appError("core.write");
        return s;
      },
    });
    controller.edit(withMargins("a"));
    expect(await controller.flush()).toBe(false);
    expect(store.get().error?.code).toBe("core.write");
    expect(store.get().settings).toEqual(withMargins("a"));
    fail = false;
    expect(await controller.flush()).toBe(true);
    expect(store.get().error).toBe(null);
    expect(calls).toEqual(["options_check Inch a", "settings_set a", "options_check Inch a", "settings_set a"]);
  });

  it("a failing check ends the flush with its failure, changes nothing, and is tried again", async () => {
    let fail = true;
    const { store, calls, controller } = settingsRig({
      check: async () => {
        calls.push("options_check");
        if (fail) throw appError("core.check");
        return [];
      },
    });
    controller.edit(withMargins("a"));
    const before = store.get();
    await expect(controller.flush()).rejects.toMatchObject({ code: "core.check" });
    expect(store.get()).toBe(before);
    fail = false;
    expect(await controller.flush()).toBe(true);
    expect(calls).toEqual(["options_check", "options_check", "settings_set a"]);
  });

  it("a flush asked for while one runs waits for it and sends nothing twice", async () => {
    const set = later<unknown>();
    const { calls, controller } = settingsRig({
      set: (s) => (calls.push(`settings_set ${String(s.defaults.margins)}`), set.promise),
    });
    controller.edit(withMargins("a"));
    const first = controller.flush();
    const second = controller.flush();
    let secondDone = false;
    void second.then(() => (secondDone = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(secondDone).toBe(false);
    set.resolve(null);
    expect(await first).toBe(true);
    expect(await second).toBe(true);
    expect(calls).toEqual(["options_check Inch a", "settings_set a"]);
  });

  it("a reload never causes a send", async () => {
    const { calls, controller } = settingsRig();
    await controller.load();
    expect(await controller.flush()).toBe(true);
    await vi.advanceTimersByTimeAsync(500);
    expect(calls).toEqual(["settings_get"]);
  });

  it("dispose cancels the quiet timer", async () => {
    const { calls, controller } = settingsRig();
    controller.edit(withMargins("a"));
    controller.dispose();
    await vi.advanceTimersByTimeAsync(500);
    expect(calls).toEqual([]);
  });
});

describe("settings controller: the notice", () => {
  it("hides at once, before the back end answers, and passes a failure on", async () => {
    const answer = later<unknown>();
    const { store, controller } = settingsRig({ dismissNotice: () => answer.promise }, { notice: "Recovered" });
    const dismissed = controller.dismissNotice();
    expect(store.get().notice).toBe(null);
    answer.reject(appError("core.io"));
    await expect(dismissed).rejects.toMatchObject({ code: "core.io" });
  });
});

describe("the defaults' unit and field validity", () => {
  it.each([
    ["Letter", "Mm", "Inch"],
    ["A4", "Inch", "Mm"],
    [{ Custom: { w_pt: 612, h_pt: 792 } }, "Mm", "Mm"],
    [{ Custom: { w_pt: 612, h_pt: 792 } }, "Inch", "Inch"],
  ] as const)("page size %j with custom unit %s reads in %s", (size, custom, unit) => {
    const settings = settingsRecord({ defaults: options({ page_size: size as never }) });
    expect(defaultsUnit({ ...initialSettingsState, settings, customUnit: custom })).toBe(unit);
  });

  it("a field is listed at most once, at the end, while invalid", () => {
    const fields = ["page_width", "margin_top"] as const;
    expect(withFieldValidity([...fields], "page_width", false)).toEqual(["margin_top", "page_width"]);
    expect(withFieldValidity([...fields], "page_width", true)).toEqual(["margin_top"]);
    const same = [...fields];
    expect(withFieldValidity(same, "body_size", true)).toBe(same);
  });
});
