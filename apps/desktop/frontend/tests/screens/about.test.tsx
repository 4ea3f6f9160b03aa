// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { queryClient } from "../../src/app/queries";
import { AboutScreen } from "../../src/screens/about/AboutScreen";
import { closeAbout, closeSettings, openAbout, openSettings, panelStore } from "../../src/store/stores";
import { failure, installShell } from "./shell";

let shell: ReturnType<typeof installShell>;
const appInfo = { appVersion: "1.8.3", engine: {}, shellVersion: "", osName: "", osVersion: "", canKeepRunning: false };

beforeEach(() => {
  shell = installShell({
    app_info: appInfo,
    about_licences: "preact MIT\nzustand MIT",
    take_splash: false,
    diagnostics_copy: null,
    about_open_website: failure("shell.open", "The website couldn't be opened."),
  });
});
afterEach(() => {
  cleanup();
  shell.restore();
  queryClient.clear();
  closeAbout();
  closeSettings();
});

const escape = () => fireEvent.keyDown(window, { key: "Escape" });

describe("About", () => {
  it("shows the version once known and the licences on demand, fetched once", async () => {
    render(<AboutScreen />);
    expect(screen.getByRole("heading", { name: "About Dorvex" })).toBeTruthy();
    await waitFor(() => expect(screen.getByText("Version 1.8.3")).toBeTruthy());
    fireEvent.click(screen.getByRole("button", { name: "Licences" }));
    await waitFor(() => expect(screen.getByLabelText("Licences").textContent).toBe("preact MIT\nzustand MIT"));
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    fireEvent.click(screen.getByRole("button", { name: "Licences" }));
    expect(shell.names().filter((n) => n === "about_licences")).toHaveLength(1);
  });

  it("without app information shows no version line", async () => {
    shell.answer("app_info", failure("core.internal"));
    render(<AboutScreen />);
    await act(() => new Promise((r) => setTimeout(r, 10)));
    expect(screen.queryByText(/^Version/)).toBe(null);
  });

  it("a failed website opening shows the error under the buttons", async () => {
    render(<AboutScreen />);
    fireEvent.click(screen.getByRole("button", { name: "dorvex.app" }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("The website couldn't be opened."));
  });

  it("the copy button reads Copied after a copy; a failed logs opening is shown", async () => {
    shell.answer("diagnostics_open_logs", failure("shell.open", "No logs."));
    render(<AboutScreen />);
    fireEvent.click(screen.getByRole("button", { name: "Copy Diagnostics" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy());
    fireEvent.click(screen.getByRole("button", { name: "Open Logs Folder" }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("No logs."));
  });

  it("Escape goes from the licences to the panel, then closes About over Settings", async () => {
    act(() => {
      openSettings();
      openAbout();
    });
    const { container } = render(<AppRoot />);
    const current = () => container.querySelector("[data-screen]")?.getAttribute("data-screen");
    expect(current()).toBe("about");
    fireEvent.click(screen.getByRole("button", { name: "Licences" }));
    act(() => void escape());
    expect(screen.getByRole("heading", { name: "About Dorvex" })).toBeTruthy();
    act(() => void escape());
    expect(panelStore.getState().aboutOpen).toBe(false);
    expect(current()).toBe("settings");
  });

  it("Done closes About", () => {
    act(() => openAbout());
    render(<AboutScreen />);
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(panelStore.getState().aboutOpen).toBe(false);
  });
});
