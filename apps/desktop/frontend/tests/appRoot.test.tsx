// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/preact";
import { render as renderInto } from "preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppRoot, chooseScreen } from "../src/app/AppRoot";
import { start } from "../src/app/start";
import { applyLanguageView, languageStore } from "../src/i18n/messages";
import { setTransport, type Transport } from "../src/invoke";
import { closeAbout, closeSettings, openAbout, openSettings, windowStore } from "../src/store/stores";
import { jobInfo } from "./fixtures";

// A shell that listens and never answers: the root's effects run after each test's own checks.
const quiet = {
  listen: () => Promise.resolve(() => {}),
  windowLabel: () => "home",
  invoke: () => new Promise(() => {}),
  previewBase: () => "dorvex://localhost",
} as unknown as Transport;
let outer: Transport;
beforeEach(() => {
  outer = setTransport(quiet);
});

afterEach(() => {
  setTransport(outer);
  cleanup();
  closeAbout();
  closeSettings();
  windowStore.getState().dispatch({ type: "closed" });
});

describe("the screen chooser", () => {
  it.each([
    [true, true, true, "about"],
    [true, false, false, "about"],
    [false, true, true, "settings"],
    [false, false, true, "job"],
    [false, false, false, "home"],
  ] as const)("about %s, settings %s, job %s → %s", (aboutOpen, settingsOpen, job, screen) => {
    expect(chooseScreen({ aboutOpen, settingsOpen }, job)).toBe(screen);
  });

  it("follows the stores, and closing About returns to Settings", () => {
    const { container } = render(<AppRoot />);
    const screen = () => container.querySelector("[data-screen]")?.getAttribute("data-screen");
    expect(screen()).toBe("home");
    act(() => windowStore.getState().dispatch({ type: "opened", info: jobInfo() }));
    expect(screen()).toBe("job");
    act(() => openSettings());
    act(() => openAbout());
    expect(screen()).toBe("about");
    act(() => closeAbout());
    expect(screen()).toBe("settings");
  });
});

describe("start-up", () => {
  it("stops without a root element", async () => {
    const doc = document.implementation.createHTMLDocument("x");
    await expect(start(doc)).rejects.toThrow("#root element missing from index.html");
  });

  it("asks for the language before drawing, and draws in English when that fails", async () => {
    document.body.innerHTML = '<div id="root"></div>';
    const calls: string[] = [];
    const previous = setTransport({
      invoke: (command: string) => {
        calls.push(command);
        expect(document.querySelector("[data-screen]")).toBe(null);
        return Promise.reject({ code: "core.io" });
      },
    } as unknown as Transport);
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    applyLanguageView({ setting: "System", lang: "en", chosen: true, system: "en", pseudo: false });
    await start();
    expect(calls).toEqual(["language_get"]);
    expect(languageStore.getState().lang).toBe("en");
    expect(document.querySelector("[data-screen]")?.getAttribute("data-screen")).toBe("home");
    setTransport(previous);
    await new Promise((r) => setTimeout(r, 20)); // the root's effects, against the quiet shell
    renderInto(null, document.getElementById("root") as HTMLElement);
    log.mockRestore();
  });
});
