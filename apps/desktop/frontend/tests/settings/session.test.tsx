// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { leaveSettings, useSettingsSession, type SettingsController } from "../../src/settings";
import { panelStore } from "../../src/store/stores";
import { appError } from "../fixtures";
import { settingsRig, withMargins } from "./fixtures";

function Session({ controller }: { controller: SettingsController }) {
  useSettingsSession(controller);
  return null;
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  panelStore.setState({ settingsOpen: false, aboutOpen: false });
});

describe("the Settings screen's session", () => {
  it("loads when it appears", async () => {
    const { calls, controller } = settingsRig();
    render(<Session controller={controller} />);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["settings_get"]);
  });

  it("an edit made just before About opens over it is saved, and the next load sees it", async () => {
    let stored = "before";
    const { calls, controller } = settingsRig({
      set: async (s) => {
        calls.push(`settings_set ${String(s.defaults.margins)}`);
        await new Promise((r) => setTimeout(r, 50));
        stored = String(s.defaults.margins);
        return s;
      },
      get: async () => {
        calls.push(`settings_get ${stored}`);
        return { settings: withMargins(stored), notice: null, region_page_size: "Letter" };
      },
    });
    const screen = render(<Session controller={controller} />);
    await vi.advanceTimersByTimeAsync(0);
    controller.edit(withMargins("edited"));
    await vi.advanceTimersByTimeAsync(100);
    // About replaces the screen: it unmounts with the edit still in its quiet time.
    screen.unmount();
    await vi.advanceTimersByTimeAsync(0);
    render(<Session controller={controller} />);
    await vi.advanceTimersByTimeAsync(500);
    expect(calls).toEqual(["settings_get before", "options_check Inch edited", "settings_set edited", "settings_get edited"]);
  });

  it("Done saves what is pending, then closes; a failing save still closes", async () => {
    const { calls, controller } = settingsRig({ set: () => Promise.reject(appError("core.write")) });
    panelStore.setState({ settingsOpen: true });
    controller.edit(withMargins("a"));
    await leaveSettings(controller);
    expect(calls).toEqual(["options_check Inch a"]);
    expect(panelStore.getState().settingsOpen).toBe(false);
  });

  it("with an unreadable field, leaving sends nothing and still closes", async () => {
    const { calls, controller } = settingsRig({}, { invalidFields: ["margin_top"] });
    panelStore.setState({ settingsOpen: true });
    controller.edit(withMargins("a"));
    await leaveSettings(controller);
    expect(calls).toEqual([]);
    expect(panelStore.getState().settingsOpen).toBe(false);
  });
});
