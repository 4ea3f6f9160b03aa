// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import type { LanguageView, RightClickView } from "../../../src/bindings";
import { queryClient } from "../../../src/app/queries";
import { applyLanguageView } from "../../../src/i18n/messages";
import { HomeScreen } from "../../../src/screens/home";
import { panelStore, scanProgressStore, windowStore } from "../../../src/store/stores";
import { jobInfo } from "../../fixtures";
import { failure, installShell } from "../shell";
import { languageView as language, rightClickView } from "./fixtures";

const rightClick = (over: Partial<RightClickView> = {}) => rightClickView({ ask_consent: true, extensions: [".md"], ...over });

const settle = (): Promise<void> => new Promise((r) => setTimeout(r, 0));

let restore = () => {};
function home(answers: Record<string, unknown>, lang: Partial<LanguageView> = {}) {
  applyLanguageView(language(lang));
  const shell = installShell({ crash_last: false, right_click_status: rightClick({ ask_consent: false }), ...answers });
  restore = shell.restore;
  render(<HomeScreen />);
  return shell;
}

afterEach(() => {
  cleanup();
  restore();
  queryClient.clear();
  applyLanguageView(language());
  windowStore.getState().dispatch({ type: "closed" });
  scanProgressStore.setState({ progress: null });
  panelStore.setState({ settingsOpen: false, aboutOpen: false });
});

describe("Home", () => {
  it("Open asks the dialog, then opens the chosen paths as the window's job", async () => {
    const shell = home({ dialog_open_files: ["/a.md", "/b.md"], job_open: jobInfo({ job: 7 }) });
    fireEvent.click(screen.getByRole("button", { name: "Open Files…" }));
    await act(settle);
    expect(shell.calls.filter((c) => c.command.startsWith("dialog") || c.command.startsWith("job"))).toEqual([
      { command: "dialog_open_files", args: {} },
      { command: "job_open", args: { paths: ["/a.md", "/b.md"] } },
    ]);
    expect(windowStore.getState().job?.job).toBe(7);
  });

  it("a cancelled dialog does nothing; a failure shows under the buttons with its hint", async () => {
    const shell = home({ dialog_open_files: [] });
    fireEvent.click(screen.getByRole("button", { name: "Open Files…" }));
    await act(settle);
    expect(shell.names()).not.toContain("job_open");
    expect(screen.queryByRole("alert")).toBe(null);
    shell.answer("dialog_open_files", ["/x.bin"]);
    shell.answer("job_open", () =>
      Promise.reject({ kind: "unsupported", code: "core.x", message: "Can't open x.bin.", detail: null, hint: "Try another.", texts: [] }),
    );
    fireEvent.click(screen.getByRole("button", { name: "Open Files…" }));
    await act(settle);
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toBe("Can't open x.bin.Try another.");
  });

  it("a second Ctrl+V while the first paste is answered invokes nothing; Alt and text fields are left alone", async () => {
    let answer: (v: unknown) => void = () => {};
    const shell = home({ clipboard_paste: () => new Promise((r) => (answer = r)) });
    await act(settle);
    fireEvent.keyDown(window, { key: "v", ctrlKey: true });
    fireEvent.keyDown(window, { key: "v", ctrlKey: true });
    fireEvent(document, new Event("paste", { bubbles: true, cancelable: true }));
    fireEvent.click(screen.getByRole("button", { name: /^Paste/ }));
    expect(shell.names().filter((n) => n === "clipboard_paste")).toHaveLength(1);
    answer(jobInfo({ job: 3 }));
    await act(settle);
    expect(windowStore.getState().job?.job).toBe(3);
    windowStore.getState().dispatch({ type: "closed" });
    fireEvent.keyDown(window, { key: "v", ctrlKey: true, altKey: true });
    const field = document.body.appendChild(document.createElement("input"));
    fireEvent.keyDown(field, { key: "v", metaKey: true });
    expect(shell.names().filter((n) => n === "clipboard_paste")).toHaveLength(1);
    field.remove();
  });

  it("a paste event outside an editable element pastes", async () => {
    const shell = home({ clipboard_paste: jobInfo() });
    fireEvent(document.body, new Event("paste", { bubbles: true, cancelable: true }));
    await act(settle);
    expect(shell.names()).toContain("clipboard_paste");
  });

  it("the paste key follows the platform", async () => {
    home({});
    await act(settle);
    expect(screen.getByRole("button", { name: /^Paste/ }).textContent).toBe("PasteCtrl+V");
  });

  it("during a folder scan the buttons give way to the progress line with its Cancel", () => {
    home({});
    act(() => scanProgressStore.setState({ progress: { phase: "Scanning", found: 12 } }));
    expect(screen.queryByRole("button", { name: "Open Files…" })).toBe(null);
    const line = screen.getByRole("status");
    expect(line.textContent).toContain("Found 12 files…");
    expect(within(line).getByRole("button", { name: "Cancel" })).toBeTruthy();
  });

  it("while opening, a spinner replaces the buttons", () => {
    home({});
    act(() => windowStore.getState().dispatch({ type: "intake", view: { job: null, error: null, opening: true } }));
    expect(screen.getByRole("status", { name: "Opening…" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Open Files…" })).toBe(null);
  });

  it("the gear opens Settings", () => {
    home({});
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(panelStore.getState().settingsOpen).toBe(true);
  });

  it("dragging over the window lights the zone; leaving or dropping puts it out", () => {
    home({});
    const zone = () => screen.getByText("Drop files or a folder here").parentElement as HTMLElement;
    expect(zone().dataset.lit).toBe("false");
    for (const [event, lit] of [
      ["dragenter", "true"],
      ["dragleave", "false"],
      ["dragover", "true"],
      ["drop", "false"],
    ] as const) {
      act(() => void window.dispatchEvent(new Event(event)));
      expect(zone().dataset.lit).toBe(lit);
    }
  });
});

describe("Home's first start", () => {
  it("after a crash, with no language chosen: the picker, not the banner; once chosen, the banner and the offer", async () => {
    const shell = home(
      { crash_last: true, right_click_status: rightClick(), language_set: language({ setting: "En", chosen: true }) },
      { chosen: false },
    );
    await act(settle);
    expect(screen.getByRole("region", { name: "Choose your language · Elige tu idioma" })).toBeTruthy();
    expect(screen.queryByRole("region", { name: "Dorvex closed unexpectedly" })).toBe(null);
    expect(screen.queryByText("Not now")).toBe(null);
    fireEvent.click(screen.getByRole("button", { name: "English" }));
    await act(settle);
    expect(shell.calls).toContainEqual({ command: "language_set", args: { setting: "En" } });
    expect(screen.queryByRole("region", { name: /Choose your language/ })).toBe(null);
    // The banner and the offer ask for their answers once they appear.
    await act(settle);
    expect(screen.getByRole("region", { name: "Dorvex closed unexpectedly" })).toBeTruthy();
    expect(screen.getByText("Not now")).toBeTruthy();
  });

  it("a Spanish system makes Español the primary, focused button; both read their own names", async () => {
    home({}, { chosen: false, system: "es", lang: "es" });
    const english = screen.getByRole("button", { name: "English" });
    const spanish = screen.getByRole("button", { name: "Español" });
    expect(document.activeElement).toBe(spanish);
    expect(spanish.className).toContain("bg-primary");
    expect(english.className).not.toContain("bg-primary");
    expect([english.getAttribute("lang"), spanish.getAttribute("lang")]).toEqual(["en", "es"]);
  });

  it("while a choice is saved further clicks are ignored; a failure shows and frees the buttons", async () => {
    let fail: (e: unknown) => void = () => {};
    const shell = home({ language_set: () => new Promise((_, r) => (fail = r)) }, { chosen: false });
    fireEvent.click(screen.getByRole("button", { name: "English" }));
    await act(settle);
    expect(screen.getByRole("button", { name: "Español" }).getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Español" }));
    expect(shell.names().filter((n) => n === "language_set")).toHaveLength(1);
    fail({ kind: "io", code: "core.settings", message: "Couldn't save.", detail: null, hint: null, texts: [] });
    await act(settle);
    expect(screen.getByRole("alert").textContent).toBe("Couldn't save.");
    expect(screen.getByRole("button", { name: "Español" }).getAttribute("aria-disabled")).toBe(null);
  });
});

describe("the crash banner", () => {
  it("dismissing hides it at once here; a failure keeps it", async () => {
    const shell = home({ crash_last: true, crash_dismiss: failure("core.io") });
    await act(settle);
    const banner = () => screen.queryByRole("region", { name: "Dorvex closed unexpectedly" });
    expect(banner()?.textContent).toContain("Dorvex closed unexpectedly last time.");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    await act(settle);
    expect(banner()).not.toBe(null);
    shell.answer("crash_dismiss", null);
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    await act(settle);
    expect(banner()).toBe(null);
    expect(shell.names().filter((n) => n === "crash_last")).toHaveLength(1);
  });

  it("offers the support actions", async () => {
    home({ crash_last: true });
    await act(settle);
    const banner = screen.getByRole("region", { name: "Dorvex closed unexpectedly" });
    expect(within(banner).getByRole("button", { name: "Open Logs Folder" })).toBeTruthy();
  });
});

describe("the right-click offer", () => {
  it("Not Now hides it for good; the answer replaces the cached view", async () => {
    const shell = home({ right_click_status: rightClick(), right_click_set: rightClick({ ask_consent: false }) });
    await act(settle);
    expect(screen.getByText("Save as PDF with Dorvex").tagName).toBe("STRONG");
    fireEvent.click(screen.getByRole("button", { name: "Not now" }));
    expect((screen.getByRole("button", { name: "Add" }) as HTMLButtonElement).disabled).toBe(true);
    await act(settle);
    expect(shell.calls).toContainEqual({ command: "right_click_set", args: { enabled: false } });
    expect(screen.queryByRole("button", { name: "Add" })).toBe(null);
    expect(queryClient.getQueryData<RightClickView>(["shell", "rightClick"])?.ask_consent).toBe(false);
  });

  it("a failure shows its message and the buttons work again", async () => {
    home({ right_click_status: rightClick(), right_click_set: failure("core.registry", "No access.") });
    await act(settle);
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    await act(settle);
    expect(screen.getByRole("alert").textContent).toBe("No access.");
    expect((screen.getByRole("button", { name: "Add" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("a failing status shows no offer", async () => {
    home({ right_click_status: failure("core.registry") });
    await act(settle);
    expect(screen.queryByRole("button", { name: "Add" })).toBe(null);
  });
});
