// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { BatchSummary, ErrorView, JobInfo, SaveOutcome, WarningView } from "../../../src/bindings";
import { JobScreen } from "../../../src/screens/job/JobScreen";
import { encodingRequestStore, windowStore } from "../../../src/store/stores";
import type { WindowAction } from "../../../src/store/windowState";
import { file, jobInfo, rendered, renderFailed } from "../../fixtures";
import { failure, installShell } from "../shell";

let shell: ReturnType<typeof installShell>;
const dispatch = (...actions: WindowAction[]) =>
  act(() => {
    for (const action of actions) windowStore.getState().dispatch(action);
  });
const open = (over: Partial<JobInfo> = {}) => dispatch({ type: "opened", info: jobInfo({ rendered: rendered(1), ...over }) });
const errorView = (over: Partial<ErrorView> = {}): ErrorView => ({
  kind: "render",
  code: "engine.render",
  message: "The PDF couldn't be made.",
  detail: "",
  hint: null,
  turn_off: { pdf_a: false, pdf_ua: false },
  texts: [],
  ...over,
});
const ctrl = (key: string, target: Window | Element = window) =>
  fireEvent.keyDown(target, { key, ctrlKey: true, bubbles: true, cancelable: true });

beforeEach(() => {
  // Every save step ends: the options controller runs one at a time for the whole file.
  const saved = { status: "Saved", file_name: "f1.pdf", path: "/out/f1.pdf" };
  shell = installShell({ job_save: { outcome: saved, output: {}, files: [file(1)], close_window: false }, dialog_open_files: [] });
});
afterEach(() => {
  cleanup();
  shell.restore();
  windowStore.getState().dispatch({ type: "closed" });
});

describe("the footer", () => {
  it("shows the status line and a Save button counted in Separate mode", () => {
    open({ mode: "Separate", files: [file(1), file(2), file(3)] });
    render(<JobScreen />);
    expect(screen.getByText("1 page · Letter (8.5 × 11 in) · portrait")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Save 3 PDFs" })).toBeTruthy();
    dispatch({ type: "filesChanged", job: 1, files: [file(1), file(2, { converts: false })] });
    expect(screen.getByRole("button", { name: "Save PDF" })).toBeTruthy();
  });

  it("a Merge job reads Save PDF; nothing shown and nothing awaited disables it", () => {
    open({ mode: "Merge", files: [file(1), file(2), file(3)] });
    render(<JobScreen />);
    expect(screen.getByRole("button", { name: "Save PDF" })).toBeTruthy();
    cleanup();
    dispatch({ type: "closed" });
    dispatch({ type: "opened", info: jobInfo({ rev: 1, rendered: null, failed: renderFailed(1, { error: errorView() }) }) });
    render(<JobScreen />);
    expect((screen.getByRole("button", { name: "Save PDF" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("says the preview is being made while nothing is shown yet", () => {
    open({ rev: 2, rendered: null });
    render(<JobScreen />);
    expect(screen.getByText("Making the preview…")).toBeTruthy();
  });

  it("shows a batch's progress with the file under way counted, and Stop cancels it", async () => {
    open();
    render(<JobScreen />);
    dispatch({ type: "progress", event: { job: 1, file: null, done: 3, total: 10, current: "d.md" } });
    expect(screen.getByText("Saving 4 of 10…")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    await waitFor(() => expect(shell.names()).toContain("job_save_cancel"));
    dispatch({ type: "progress", event: { job: 1, file: null, done: 10, total: 10, current: null } });
    expect(screen.getByText("Saving 10 of 10…")).toBeTruthy();
  });

  it("shows the notice until it is dismissed", () => {
    open();
    render(<JobScreen />);
    dispatch({
      type: "openFailed",
      error: { kind: "io", code: "core.io", message: "Couldn't read it.", detail: null, hint: "Try another.", texts: [] },
    });
    expect(screen.getByText("Couldn't read it. Try another.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByText("Couldn't read it. Try another.")).toBe(null);
  });
});

describe("keys", () => {
  const ask: SaveOutcome = {
    status: "NeedsDecision",
    kind: "Collision",
    file_name: "f1.pdf",
    folder: "/out",
    folder_name: "out",
    keep_both_name: null,
    batch: null,
  };

  it("Ctrl+S saves, but not while a question is up", async () => {
    open();
    render(<JobScreen />);
    dispatch({ type: "saveOutcome", outcome: ask });
    ctrl("s");
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(shell.names()).not.toContain("job_save");
    dispatch({ type: "saveDismissed" });
    ctrl("s");
    await waitFor(() => expect(shell.names()).toContain("job_save"));
  });

  it("Escape closes the window, except from a drop-down", () => {
    open();
    const { container } = render(
      <>
        <JobScreen />
        <select />
      </>,
    );
    fireEvent.keyDown(container.querySelector("select") as Element, { key: "Escape", bubbles: true });
    expect(shell.names()).not.toContain("shell:close");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(shell.names()).toContain("shell:close");
  });

  it("the zoom keys step the zoom; Ctrl+0 goes back to fit width", () => {
    open();
    render(<JobScreen />);
    dispatch({ type: "zoom", zoom: "actual" });
    ctrl("0");
    expect(windowStore.getState().zoom).toBe("fit-width");
  });
});

describe("the main column", () => {
  it("notes: one button per distinct action, the list on demand", () => {
    const warnings = [
      { code: "encoding", vars: { encoding: "windows-1252" }, count: null },
      { code: "looks_like_markdown", vars: {}, count: null },
      { code: "encoding", vars: { encoding: "windows-1252" }, count: null },
    ] as WarningView[];
    open({ rendered: rendered(1, { warnings }) });
    render(<JobScreen />);
    const toggle = screen.getByRole("button", { name: "3 notes" });
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    const actions = screen.getAllByRole("button").filter((b) => ["Choose encoding", "Read as Markdown"].includes(b.textContent ?? ""));
    expect(actions.map((b) => b.textContent)).toEqual(["Choose encoding", "Read as Markdown"]);
    const before = encodingRequestStore.getState().requests;
    fireEvent.click(actions[0]!);
    expect(encodingRequestStore.getState().requests).toBe(before + 1);
    fireEvent.click(toggle);
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    expect(screen.getAllByRole("listitem")).toHaveLength(3);
  });

  it.each([
    ["one PDF offers to add files", { files: [file(1)] }, "Add Files…", "dialog_open_files"],
    ["a Separate job of two offers to combine", { mode: "Separate", files: [file(1), file(2)] }, "One combined PDF", "job_set_mode"],
  ] as const)("%s", async (_name, over, label, command) => {
    open({ ...over, skipped: errorView({ code: "engine.already_pdf", message: "This is a PDF already." }) } as unknown as Partial<JobInfo>);
    render(<JobScreen />);
    expect(screen.getByRole("status").textContent).toContain("This is a PDF already.");
    fireEvent.click(screen.getByRole("button", { name: label }));
    await waitFor(() => expect(shell.names()).toContain(command));
  });

  it("a skipped file shows why, under its own title", () => {
    open({ skipped: errorView({ code: "engine.too_large", message: "Too big.", hint: "Split it." }) });
    render(<JobScreen />);
    const card = screen.getByRole("alert");
    expect(card.textContent).toContain("This file is left out");
    expect(card.textContent).toContain("Too big. Split it.");
  });

  it("a render failure offers to turn off the standard that failed, through an edit", () => {
    const failed = renderFailed(2, { error: errorView({ turn_off: { pdf_a: true, pdf_ua: false } }) });
    open({ rev: 2, failed });
    render(<JobScreen />);
    expect(screen.queryByRole("button", { name: "Turn off Accessible" })).toBe(null);
    fireEvent.click(screen.getByRole("button", { name: "Turn off Archival" }));
    expect(windowStore.getState().options?.pdf_a).toBe(false);
    expect(windowStore.getState().dirty).toBe(true);
    // A newer render brings the preview back.
    dispatch({ type: "rendered", event: rendered(3) });
    expect(screen.queryByRole("alert")).toBe(null);
    expect(document.querySelector('[data-slot="preview-pane"]')).toBeTruthy();
  });
});

describe("after saving", () => {
  it("the toast names the PDF, opens it, shows a failed reveal, and closes", async () => {
    shell.answer("job_open_pdf", null);
    shell.answer("job_reveal_pdf", failure("shell.open", "Couldn't show it."));
    open();
    render(<JobScreen />);
    dispatch({ type: "saveOutcome", outcome: { status: "Saved", file_name: "f1.pdf", path: "/out/f1.pdf" } });
    const toast = screen.getByRole("status");
    expect(toast.querySelector("em")?.textContent).toBe("f1.pdf");
    expect(screen.getByText("/out/f1.pdf")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Show in Folder" }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("Couldn't show it."));
    fireEvent.click(screen.getByRole("button", { name: "Open PDF" }));
    await waitFor(() => expect(screen.queryByRole("alert")).toBe(null));
    expect(shell.names()).toEqual(expect.arrayContaining(["job_open_pdf", "job_reveal_pdf"]));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(windowStore.getState().save.status).toBe("idle");
  });

  const summary = (over: Partial<BatchSummary> = {}): BatchSummary => ({
    saved: 2,
    failed: 0,
    skipped: 1,
    not_saved: 0,
    cancelled: false,
    files: [
      { id: 1, name: "a.md", outcome: { status: "Saved", file_name: "a.pdf", path: "/out/a.pdf" } },
      { id: 2, name: "b.md", outcome: { status: "Saved", file_name: "b.pdf", path: "/out/b.pdf" } },
      { id: 3, name: "c.md", outcome: { status: "Skipped", reason: null } },
    ],
    ...over,
  });

  it("the summary: three counts and the success icon, then Copied after a copy", async () => {
    shell.answer("job_copy_summary", null);
    open();
    render(<JobScreen />);
    dispatch({ type: "saveOutcome", outcome: { status: "Finished", summary: summary() } });
    expect(screen.getByText("Done saving")).toBeTruthy();
    expect(screen.getByText("2 saved · 0 failed · 1 skipped")).toBeTruthy();
    expect(document.querySelector("[data-outcome]")?.getAttribute("data-outcome")).toBe("success");
    const list = screen.getByRole("list", { name: "Files" });
    expect(within(list).getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "a.mdsaved as a.pdf",
      "b.mdsaved as b.pdf",
      "c.mdskipped",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Copy Summary" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy());
    expect(screen.getByRole("button", { name: "Show in Folder" })).toBeTruthy();
  });

  it("a cancelled batch with nothing saved: the stopped title, the alert icon, no reveal, reasons behind a disclosure", () => {
    open();
    render(<JobScreen />);
    const failed = { status: "Failed" as const, error: errorView({ message: "Disk full.", hint: "Free space." }) };
    dispatch({
      type: "saveOutcome",
      outcome: {
        status: "Finished",
        summary: summary({
          saved: 0,
          failed: 1,
          skipped: 0,
          not_saved: 1,
          cancelled: true,
          files: [
            { id: 1, name: "a.md", outcome: failed },
            { id: 2, name: "b.md", outcome: { status: "NotSaved" } },
          ],
        }),
      },
    });
    expect(screen.getByText("Saving stopped")).toBeTruthy();
    expect(screen.getByText("0 saved · 1 failed · 0 skipped · 1 not saved")).toBeTruthy();
    expect(document.querySelector("[data-outcome]")?.getAttribute("data-outcome")).toBe("notice");
    expect(screen.queryByRole("button", { name: "Show in Folder" })).toBe(null);
    expect(screen.getByRole("list").querySelector("details")?.textContent).toContain("Disk full. Free space.");
  });
});
