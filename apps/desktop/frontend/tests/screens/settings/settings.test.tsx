// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import type { AppInfo, LanguageView, RightClickView, Settings, SettingsView } from "../../../src/bindings";
import { queryClient } from "../../../src/app/queries";
import { applyLanguageView } from "../../../src/i18n/messages";
import { SettingsScreen } from "../../../src/screens/settings";
import { initialSettingsState, settingsStore } from "../../../src/settings";
import { panelStore } from "../../../src/store/stores";
import { settingsRecord } from "../../settings/fixtures";
import { languageView as language, rightClickView as rightClick } from "../home/fixtures";
import { failure, installShell } from "../shell";

const settle = (): Promise<void> => new Promise((r) => setTimeout(r, 0));
const quiet = (): Promise<void> => new Promise((r) => setTimeout(r, 300));

const view = (over: Partial<SettingsView> = {}, settings: Partial<Settings> = {}): SettingsView => ({
  settings: settingsRecord(settings),
  notice: null,
  region_page_size: "Letter",
  ...over,
});
const appInfo = (canKeepRunning: boolean) => ({ appVersion: "1.4.0", canKeepRunning }) as AppInfo;

let restore = () => {};
async function open(answers: Record<string, unknown> = {}, lang: Partial<LanguageView> = {}) {
  applyLanguageView(language(lang));
  const shell = installShell({
    settings_get: view(),
    app_info: appInfo(true),
    right_click_status: rightClick(),
    options_check: [],
    settings_set: (a: Record<string, unknown>) => a.settings,
    ...answers,
  });
  restore = shell.restore;
  panelStore.setState({ settingsOpen: true });
  const screenResult = render(<SettingsScreen />);
  await act(settle);
  await act(settle);
  return { shell, ...screenResult };
}

afterEach(async () => {
  cleanup();
  // The screen's unmount saves what is pending; let it land before the next test.
  await settle();
  restore();
  queryClient.clear();
  settingsStore.setState({ ...initialSettingsState });
  applyLanguageView(language());
  panelStore.setState({ settingsOpen: false, aboutOpen: false });
});

const sentSettings = (shell: ReturnType<typeof installShell>) =>
  shell.calls.filter((c) => c.command === "settings_set").map((c) => c.args.settings as Settings);

describe("the Settings screen", () => {
  it("loads the settings and shows every section", async () => {
    const { shell } = await open();
    expect(shell.names().filter((n) => n === "settings_get")).toHaveLength(1);
    for (const title of ["Language", "New documents", "After saving", "File names", "App", "Right-click menu", "About"]) {
      expect(screen.getByRole("region", { name: title })).toBeTruthy();
    }
    expect(screen.getByText("Dorvex Version 1.4.0")).toBeTruthy();
  });

  it("an edit is saved on its own after the quiet time, as the whole record", async () => {
    const { shell } = await open();
    fireEvent.click(screen.getByRole("radio", { name: "Close the window" }));
    expect((screen.getByRole("radio", { name: "Close the window" }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(screen.getByRole("switch", { name: "Keep the original extension in the name (notes.md.pdf)" }));
    expect(sentSettings(shell)).toEqual([]);
    await act(quiet);
    expect(sentSettings(shell)).toEqual([settingsRecord({ after_save: "CloseWindow", keep_original_extension: true })]);
    expect(shell.names().filter((n) => n === "options_check")).toHaveLength(1);
  });

  it("Done saves a pending edit at once, then closes", async () => {
    const { shell } = await open();
    fireEvent.click(screen.getByRole("switch", { name: "Keep running in the background after the last window closes" }));
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    await act(settle);
    expect(sentSettings(shell)).toEqual([settingsRecord({ keep_running: true })]);
    expect(panelStore.getState().settingsOpen).toBe(false);
  });

  it("Escape closes, but not from a select", async () => {
    await open();
    const select = screen.getByRole("combobox", { name: "Language" });
    fireEvent.keyDown(select, { key: "Escape" });
    await act(settle);
    expect(panelStore.getState().settingsOpen).toBe(true);
    fireEvent.keyDown(document.body, { key: "Escape" });
    await act(settle);
    expect(panelStore.getState().settingsOpen).toBe(false);
  });

  it("opening About over it saves an edit made just before", async () => {
    const { shell, unmount } = await open();
    fireEvent.click(screen.getByRole("switch", { name: "Keep the original extension in the name (notes.md.pdf)" }));
    fireEvent.click(screen.getByRole("button", { name: "About Dorvex" }));
    expect(panelStore.getState().aboutOpen).toBe(true);
    // The root draws About in place of Settings.
    unmount();
    await act(settle);
    expect(sentSettings(shell)).toEqual([settingsRecord({ keep_original_extension: true })]);
  });

  it("a failing load shows the error and leaves Language, right-click and About", async () => {
    await open({ settings_get: failure("core.settings", "Couldn't read the settings.") });
    expect(screen.getByRole("alert").textContent).toBe("Couldn't read the settings.");
    expect(screen.queryByRole("region", { name: "New documents" })).toBe(null);
    expect(screen.queryByRole("region", { name: "After saving" })).toBe(null);
    for (const title of ["Language", "Right-click menu", "About"]) {
      expect(screen.getByRole("region", { name: title })).toBeTruthy();
    }
  });

  it("a failing save shows the error and keeps the edited value", async () => {
    await open({ settings_set: failure("core.write", "Couldn't save the settings.") });
    fireEvent.click(screen.getByRole("radio", { name: "Close the window" }));
    await act(quiet);
    expect(screen.getByRole("alert").textContent).toBe("Couldn't save the settings.");
    expect((screen.getByRole("radio", { name: "Close the window" }) as HTMLInputElement).checked).toBe(true);
  });

  it("the recovered notice goes at once when dismissed, before the back end answers", async () => {
    const { shell } = await open({ settings_get: view({ notice: "Recovered" }), settings_dismiss_notice: () => new Promise(() => {}) });
    const notice = screen.getByText(/settings\.json\.bak/).closest('[role="status"]') as HTMLElement;
    expect(notice.textContent).toContain("settings.json.bak");
    fireEvent.click(within(notice).getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByText(/settings\.json\.bak/)).toBe(null);
    expect(shell.names()).toContain("settings_dismiss_notice");
  });

  it("AppInfo without canKeepRunning hides the App section", async () => {
    await open({ app_info: appInfo(false) });
    expect(screen.queryByRole("region", { name: "App" })).toBe(null);
  });

  it("the region switch edits use_region_paper_size and names the region's size", async () => {
    const { shell } = await open({ settings_get: view({ region_page_size: "A4" }) });
    expect(screen.getByText("Your region uses A4.")).toBeTruthy();
    fireEvent.click(screen.getByRole("switch", { name: "Use my region's paper size" }));
    await act(quiet);
    expect(sentSettings(shell).map((s) => s.use_region_paper_size)).toEqual([true]);
  });
});

describe("the defaults", () => {
  const size = () => screen.getByRole("combobox", { name: "Size" }) as HTMLSelectElement;

  it("with the region's size on, the Page section shows it locked; off again, the stored size comes back unchanged", async () => {
    const stored = view({ region_page_size: "Letter" }, { use_region_paper_size: true });
    stored.settings.defaults = { ...stored.settings.defaults, page_size: "A4" };
    const { shell } = await open({ settings_get: stored });
    expect([size().value, size().disabled]).toEqual(["Letter", true]);
    fireEvent.click(screen.getByRole("radio", { name: "Close the window" }));
    fireEvent.click(screen.getByRole("switch", { name: "Use my region's paper size" }));
    expect([size().value, size().disabled]).toEqual(["A4", false]);
    await act(quiet);
    expect(sentSettings(shell).map((s) => [s.defaults.page_size, s.use_region_paper_size])).toEqual([["A4", false]]);
  });

  it("an invalid custom width holds the save back, Done still closes, and reopening shows the stored size", async () => {
    const stored = view();
    stored.settings.defaults = { ...stored.settings.defaults, page_size: { Custom: { w_pt: 612, h_pt: 792 } } };
    const { shell, unmount } = await open({ settings_get: stored });
    const width = screen.getByRole("textbox", { name: "Width" }) as HTMLInputElement;
    expect(width.value).toBe("8.5");
    fireEvent.input(width, { target: { value: "9" } });
    fireEvent.input(width, { target: { value: "9x" } });
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    await act(settle);
    expect(panelStore.getState().settingsOpen).toBe(false);
    unmount();
    await act(quiet);
    expect(sentSettings(shell)).toEqual([]);
    render(<SettingsScreen />);
    await act(settle);
    await act(settle);
    expect((screen.getByRole("textbox", { name: "Width" }) as HTMLInputElement).value).toBe("8.5");
    expect(shell.names().filter((n) => n === "settings_get")).toHaveLength(2);
  });
});

describe("the Language section", () => {
  it("System names the system's language in that language, whatever the page's", async () => {
    await open({}, { lang: "en", system: "es" });
    const options = within(screen.getByRole("combobox", { name: "Language" })).getAllByRole("option");
    expect(options.map((o) => o.textContent)).toEqual(["Same as the system (Español)", "English", "Español"]);
    expect(options.map((o) => o.getAttribute("lang"))).toEqual([null, "en", "es"]);
  });

  it("a change asks the back end; a failure shows under the hint", async () => {
    const { shell } = await open({ language_set: failure("core.settings", "Couldn't change the language.") });
    fireEvent.change(screen.getByRole("combobox", { name: "Language" }), { target: { value: "Es" } });
    await act(settle);
    expect(shell.calls).toContainEqual({ command: "language_set", args: { setting: "Es" } });
    expect(screen.getByRole("alert").textContent).toBe("Couldn't change the language.");
  });
});

describe("the Right-click section", () => {
  it.each([
    ["MainMenu", ["Where: In the main menu (Windows 11)", "If it doesn't appear yet, restart File Explorer or sign out and back in."]],
    ["MoreOptions", ["Where: Under Show more options"]],
    [null, []],
  ] as const)("placement %s", async (placement, lines) => {
    await open({ right_click_status: rightClick({ placement, enabled: placement !== null }) });
    const section = screen.getByRole("region", { name: "Right-click menu" });
    const shown = [...section.querySelectorAll("p")].map((p) => p.textContent);
    expect(shown).toEqual(["For these file types: .md, .txt", ...lines]);
  });

  it("the switch shows the value being set while its call runs, then the answer", async () => {
    let answer: (v: unknown) => void = () => {};
    await open({ right_click_set: () => new Promise((r) => (answer = r)) });
    const toggle = () => screen.getByRole("switch", { name: "Show Save as PDF with Dorvex when you right-click a file or folder" }) as HTMLButtonElement;
    fireEvent.click(toggle());
    expect(toggle().getAttribute("aria-checked")).toBe("true");
    expect(toggle().disabled).toBe(true);
    answer(rightClick({ enabled: true, placement: "MoreOptions" }));
    await act(settle);
    expect(toggle().getAttribute("aria-checked")).toBe("true");
    expect(toggle().disabled).toBe(false);
    expect(screen.getByText("Where: Under Show more options")).toBeTruthy();
  });

  it("a failing call shows its error, and the switch returns to the cached state", async () => {
    await open({ right_click_set: failure("core.registry", "No access to the registry.") });
    const toggle = () => screen.getByRole("switch", { name: /^Show Save as PDF/ });
    fireEvent.click(toggle());
    await act(settle);
    expect(screen.getByRole("alert").textContent).toBe("No access to the registry.");
    expect(toggle().getAttribute("aria-checked")).toBe("false");
  });

  it("the Services form explains and opens the system's settings", async () => {
    const { shell } = await open({ right_click_status: rightClick({ mechanism: "Services" }), right_click_open_settings: null });
    const section = screen.getByRole("region", { name: "Right-click menu" });
    expect(within(section).getByText("Save as PDF with Dorvex").tagName).toBe("STRONG");
    fireEvent.click(within(section).getByRole("button", { name: "Open Services Settings…" }));
    await act(settle);
    expect(shell.names()).toContain("right_click_open_settings");
  });

  it("not shown where unsupported", async () => {
    await open({ right_click_status: rightClick({ supported: false }) });
    expect(screen.queryByRole("region", { name: "Right-click menu" })).toBe(null);
  });
});
