// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { FileView, JobInfo, ScanView } from "../../../src/bindings";
import { FilesSection, PanelTop, ScanSection, ScanProgressLine } from "../../../src/screens/job/files";
import { scanProgressStore, windowStore } from "../../../src/store/stores";
import { appError, file, jobInfo } from "../../fixtures";
import { installShell } from "../shell";

type Answers = Record<string, (args: Record<string, unknown>) => unknown>;
const settle = (): Promise<void> => new Promise((r) => setTimeout(r, 0));

let restore = () => {};
afterEach(() => {
  cleanup();
  restore();
  windowStore.getState().dispatch({ type: "closed" });
  scanProgressStore.setState({ progress: null });
  vi.restoreAllMocks();
});

function open(info: Partial<JobInfo>, answers: Answers = {}) {
  const shell = installShell({
    job_reorder: (a: Record<string, unknown>) => ({ ...windowStore.getState().job, rev: 9, files: orderOf(a) }),
    ...answers,
  });
  restore = shell.restore;
  windowStore.getState().dispatch({ type: "opened", info: jobInfo(info) });
  return () => shell.calls.map((c) => `${c.command} ${JSON.stringify(c.args)}`);
}

const orderOf = (args: Record<string, unknown>) => {
  const files = windowStore.getState().job?.files ?? [];
  return (args.order as number[]).map((id) => files.find((f) => f.id === id) as FileView);
};

const six = ["A", "B", "C", "D", "E", "F"].map((name, i) => file(i + 1, { name }));

// The list's top is at 0 (happy-dom lays nothing out); rows are 36 px high in Merge mode.
const middle = (i: number) => i * 36 + 18;
const grip = (name: string) => screen.getByRole("button", { name: `Move ${name}` });
const row = (name: string) => screen.getByText(name).closest("li") as HTMLElement;

describe("the files section", () => {
  it("shows only with two files or more", () => {
    open({ files: [file(1)] });
    const { container } = render(<FilesSection />);
    expect(container.innerHTML).toBe("");
    act(() => windowStore.getState().dispatch({ type: "jobUpdated", info: jobInfo({ files: [file(1), file(2)], rev: 2 }) }));
    expect(screen.getByRole("list", { name: "Files" })).toBeTruthy();
  });

  it("dragging B just below D's middle marks E after, and sends A C D E B F", async () => {
    const calls = open({ mode: "Merge", files: six });
    render(<FilesSection />);
    fireEvent.pointerDown(grip("B"), { button: 0, clientY: middle(1) });
    fireEvent.pointerMove(grip("B"), { clientY: middle(3) + 1 });
    expect(row("E").dataset.drop).toBe("after");
    expect(document.querySelectorAll("[data-drop]")).toHaveLength(1);
    fireEvent.pointerUp(grip("B"), { clientY: middle(3) + 1 });
    expect(document.querySelectorAll("[data-drop]")).toHaveLength(0);
    await act(settle);
    expect(calls()).toEqual(['job_reorder {"job":1,"order":[1,3,4,5,2,6]}']);
    expect(screen.getAllByRole("listitem").map((li) => li.textContent?.charAt(0))).toEqual(["A", "C", "D", "E", "B", "F"]);
  });

  it("dragging E just above C's middle marks C before; below the last row moves to the end", async () => {
    const calls = open({ mode: "Merge", files: six });
    render(<FilesSection />);
    fireEvent.pointerDown(grip("E"), { button: 0, clientY: middle(4) });
    fireEvent.pointerMove(grip("E"), { clientY: middle(2) - 1 });
    expect(row("C").dataset.drop).toBe("before");
    fireEvent.pointerUp(grip("E"), { clientY: middle(2) - 1 });
    await act(settle);
    fireEvent.pointerDown(grip("A"), { button: 0, clientY: middle(0) });
    fireEvent.pointerUp(grip("A"), { clientY: 5000 });
    await act(settle);
    expect(calls()).toEqual(['job_reorder {"job":1,"order":[1,2,5,3,4,6]}', 'job_reorder {"job":1,"order":[2,5,3,4,6,1]}']);
  });

  it("other buttons, a cancelled pointer and a release in place change nothing", async () => {
    const calls = open({ mode: "Merge", files: six });
    render(<FilesSection />);
    fireEvent.pointerDown(grip("B"), { button: 2, clientY: middle(1) });
    fireEvent.pointerUp(grip("B"), { clientY: middle(4) });
    fireEvent.pointerDown(grip("B"), { button: 0, clientY: middle(1) });
    fireEvent.pointerMove(grip("B"), { clientY: middle(4) });
    fireEvent.pointerCancel(grip("B"));
    expect(document.querySelectorAll("[data-drop]")).toHaveLength(0);
    fireEvent.pointerUp(grip("B"), { clientY: middle(4) });
    fireEvent.pointerDown(grip("B"), { button: 0, clientY: middle(1) });
    fireEvent.pointerUp(grip("B"), { clientY: middle(1) - 1 });
    await act(settle);
    expect(calls()).toEqual([]);
  });

  it("Alt+arrows move a file one place, but not past either end", async () => {
    const calls = open({ mode: "Merge", files: six });
    render(<FilesSection />);
    fireEvent.keyDown(grip("A"), { key: "ArrowUp", altKey: true });
    fireEvent.keyDown(grip("F"), { key: "ArrowDown", altKey: true });
    fireEvent.keyDown(grip("C"), { key: "ArrowDown" });
    fireEvent.keyDown(grip("C"), { key: "ArrowLeft", altKey: true });
    await act(settle);
    expect(calls()).toEqual([]);
    grip("C").focus();
    fireEvent.keyDown(grip("C"), { key: "ArrowUp", altKey: true });
    // Chromium drops the focus when the row's element moves; happy-dom does not.
    grip("C").blur();
    await act(settle);
    expect(calls()).toEqual(['job_reorder {"job":1,"order":[1,3,2,4,5,6]}']);
    // Moved, the grip keeps the focus for the next step.
    expect(document.activeElement).toBe(grip("C"));
  });

  it("outside Merge mode there are no grips, rows select, and the selected one is current", async () => {
    const calls = open(
      { mode: "Separate", files: six, selected: 2 },
      { job_select_file: () => ({ ...windowStore.getState().job, selected: 3 }) },
    );
    render(<FilesSection />);
    expect(screen.queryByRole("button", { name: /^Move/ })).toBe(null);
    expect(screen.queryByRole("button", { name: "Sort by name" })).toBe(null);
    const current = document.querySelectorAll('[aria-current="true"]');
    expect([...current].map((b) => b.textContent)).toEqual(["B"]);
    fireEvent.click(within(row("C")).getByText("C"));
    await act(settle);
    expect(calls()).toEqual(['job_select_file {"job":1,"file":3}']);
    expect(document.querySelector('[aria-current="true"]')?.textContent).toBe("C");
  });

  it("remove, sort and add go through the job; a failure becomes the notice", async () => {
    const calls = open(
      { mode: "Merge", files: six.slice(0, 2) },
      {
        job_remove_file: () => jobInfo({ mode: "Merge", files: [six[1]!], rev: 2 }),
        job_sort_by_name: () => {
          throw appError("core.sort");
        },
        dialog_open_files: () => {
          throw appError("core.dialog");
        },
      },
    );
    render(<FilesSection />);
    fireEvent.click(screen.getByRole("button", { name: "Sort by name" }));
    await act(settle);
    expect(windowStore.getState().notice?.code).toBe("core.sort");
    fireEvent.click(screen.getByRole("button", { name: "Add Files…" }));
    await act(settle);
    expect(windowStore.getState().notice?.code).toBe("core.dialog");
    fireEvent.click(screen.getByRole("button", { name: "Remove A" }));
    await act(settle);
    expect(calls()).toEqual(['job_sort_by_name {"job":1}', "dialog_open_files {}", 'job_remove_file {"job":1,"file":1}']);
    // One file left: the section goes.
    expect(screen.queryByRole("list")).toBe(null);
  });

  it("while busy, the controls are disabled", () => {
    open({ mode: "Merge", files: six, busy: true });
    render(<FilesSection />);
    expect((grip("A") as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Remove A" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Add Files…" }) as HTMLButtonElement).disabled).toBe(true);
    expect((document.querySelector("fieldset") as HTMLFieldSetElement).disabled).toBe(true);
  });

  it("choosing a mode flushes pending option edits first", async () => {
    const calls = open(
      { mode: "Separate", files: six.slice(0, 2) },
      {
        options_check: () => [],
        job_set_options: () => ({ rev: 2, info: null }),
        job_set_mode: () => ({ ...windowStore.getState().job, mode: "Merge" }),
      },
    );
    render(<FilesSection />);
    const { optionsController } = await import("../../../src/controllers");
    optionsController.edit({ ...windowStore.getState().options!, margins: "Wide" });
    fireEvent.click(screen.getByRole("radio", { name: "One combined PDF" }));
    await act(settle);
    expect(calls().map((c) => c.split(" ")[0])).toEqual(["options_check", "job_set_options", "job_set_mode"]);
    expect(screen.getByRole("button", { name: "Move A" })).toBeTruthy();
  });

  it("files under 2026/june, 2026/june, the top and 2026/june: two headers; collapsing hides both runs", () => {
    open({
      files: [
        file(1, { folder: "2026/june" }),
        file(2, { folder: "2026/june" }),
        file(3),
        file(4, { folder: "2026/june" }),
      ],
    });
    render(<FilesSection />);
    const headers = () => screen.getAllByRole("button", { name: "Show or hide the files in 2026/june" });
    expect(headers().map((h) => h.textContent)).toEqual(["2026/june· 2", "2026/june· 1"]);
    expect(headers().map((h) => h.getAttribute("aria-expanded"))).toEqual(["true", "true"]);
    fireEvent.click(headers()[0]!);
    expect(headers().map((h) => h.getAttribute("aria-expanded"))).toEqual(["false", "false"]);
    expect(screen.queryByText("f1.md")).toBe(null);
    expect(screen.queryByText("f4.md")).toBe(null);
    expect(screen.getByText("f3.md")).toBeTruthy();
  });

  it("an added PDF shows its page count; a skipped file its short reason", () => {
    const reason = { code: "engine.pdf_protected", message: "m", hint: null, texts: [] } as unknown as FileView["reason"];
    open({ files: [file(1, { kind: "Pdf", pages: 12 }), file(2, { status: "Skipped", reason })] });
    render(<FilesSection />);
    expect(screen.getByText("· 12 pages")).toBeTruthy();
    expect(screen.getByText("Skipped: protected PDF")).toBeTruthy();
  });
});

describe("a long list", () => {
  it("draws only the lines near the view, keeps the others' room, and follows the scrolling", async () => {
    open({ mode: "Merge", files: Array.from({ length: 5000 }, (_, i) => file(i + 1)) });
    render(<FilesSection />);
    await act(settle);
    const list = screen.getByRole("list", { name: "Files" });
    const drawn = () => [...list.querySelectorAll("li")].map((li) => Number(li.dataset.file));
    // The page is the scroller here: 768 px of view and 480 px beside it, 36 px a row.
    expect(drawn()).toEqual(Array.from({ length: 35 }, (_, i) => i + 1));
    expect(list.style.paddingTop).toBe("0px");
    expect(list.style.paddingBottom).toBe(`${(5000 - 35) * 36}px`);
    vi.spyOn(list, "getBoundingClientRect").mockReturnValue({ top: -36000 } as DOMRect);
    act(() => void document.dispatchEvent(new Event("scroll")));
    // From 36,000 − 480 px: the row 986 (from 0) holds 35,520.
    expect(drawn()[0]).toBe(987);
    expect(list.style.paddingTop).toBe(`${986 * 36}px`);
  });
});

describe("renaming an output", () => {
  const separate = (name: string) => ({ mode: "Separate" as const, files: [file(1, { output_name: name }), file(2)] });

  it("notes.pdf edits as notes and .pdf; unchanged it sends nothing, changed it sends the typed text", async () => {
    const calls = open(separate("notes.pdf"), {
      job_set_file_output_name: () => jobInfo({ ...separate("minutes.pdf"), rev: 2 }),
    });
    render(<FilesSection />);
    const line = screen.getByText("Saves as notes.pdf");
    fireEvent.dblClick(line);
    const field = screen.getByRole("textbox", { name: "PDF name for f1.md" }) as HTMLInputElement;
    expect(field.value).toBe("notes");
    expect(document.activeElement).toBe(field);
    expect(field.nextElementSibling?.textContent).toBe(".pdf");
    fireEvent.keyDown(field, { key: "Enter" });
    await act(settle);
    expect(calls()).toEqual([]);
    fireEvent.keyDown(screen.getByText("Saves as notes.pdf"), { key: "Enter" });
    const again = screen.getByRole("textbox") as HTMLInputElement;
    fireEvent.input(again, { target: { value: "minutes" } });
    fireEvent.blur(again);
    await act(settle);
    expect(calls()).toEqual(['job_set_file_output_name {"job":1,"file":1,"name":"minutes"}']);
    expect(screen.getByText("Saves as minutes.pdf")).toBeTruthy();
  });

  it("REPORT.PDF edits as REPORT.PDF followed by .pdf", () => {
    open(separate("REPORT.PDF"));
    render(<FilesSection />);
    fireEvent.dblClick(screen.getByText("Saves as REPORT.PDF"));
    expect((screen.getByRole("textbox") as HTMLInputElement).value).toBe("REPORT.PDF");
  });

  it("Escape leaves the window open and the name unchanged", async () => {
    const calls = open(separate("notes.pdf"));
    const windowKeys = vi.fn();
    window.addEventListener("keydown", windowKeys);
    render(<FilesSection />);
    fireEvent.dblClick(screen.getByText("Saves as notes.pdf"));
    const field = screen.getByRole("textbox") as HTMLInputElement;
    fireEvent.input(field, { target: { value: "other" } });
    fireEvent.keyDown(field, { key: "Escape" });
    fireEvent.blur(field);
    await act(settle);
    window.removeEventListener("keydown", windowKeys);
    expect(windowKeys).not.toHaveBeenCalled();
    expect(calls()).toEqual([]);
    expect(screen.getByText("Saves as notes.pdf")).toBeTruthy();
  });

  it("a list update from the back end does not end editing; busy refuses to start", () => {
    open(separate("notes.pdf"));
    render(<FilesSection />);
    fireEvent.dblClick(screen.getByText("Saves as notes.pdf"));
    fireEvent.input(screen.getByRole("textbox"), { target: { value: "half" } });
    act(() => windowStore.getState().dispatch({ type: "jobUpdated", info: jobInfo({ ...separate("notes.pdf"), rev: 5 }) }));
    expect((screen.getByRole("textbox") as HTMLInputElement).value).toBe("half");
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" });
    act(() => windowStore.getState().dispatch({ type: "jobUpdated", info: jobInfo({ ...separate("notes.pdf"), rev: 6, busy: true }) }));
    fireEvent.dblClick(screen.getByText("Saves as notes.pdf"));
    expect(screen.queryByRole("textbox")).toBe(null);
  });

  it("files that don't convert have no output line", () => {
    open({ mode: "Separate", files: [file(1, { converts: false }), file(2)] });
    render(<FilesSection />);
    expect(screen.queryByText("Saves as f1.pdf")).toBe(null);
    expect(screen.getByText("Saves as f2.pdf")).toBeTruthy();
  });
});

describe("the scan section", () => {
  const scan = (options: Partial<ScanView["options"]> | null): ScanView =>
    ({ options, kinds: ["Markdown", "Text", "Pdf"] }) as ScanView;
  const switchNamed = (name: string) => screen.getByRole("switch", { name }) as HTMLButtonElement;

  it("without options: subfolders off, skip hidden on, every kind ticked; a change sends all three", async () => {
    const calls = open({ scan: scan(null) }, { job_set_scan: () => jobInfo({ rev: 2, scan: scan({ subfolders: true }) }) });
    scanProgressStore.setState({ progress: null });
    render(<ScanSection />);
    expect(switchNamed("Include subfolders").getAttribute("aria-checked")).toBe("false");
    expect(switchNamed("Skip hidden files").getAttribute("aria-checked")).toBe("true");
    const group = screen.getByRole("group", { name: "File types" });
    expect(within(group).getAllByRole("checkbox").map((c) => (c as HTMLInputElement).checked)).toEqual([true, true, true]);
    fireEvent.click(switchNamed("Include subfolders"));
    await act(settle);
    expect(calls()).toEqual([
      'job_set_scan {"job":1,"scan":{"subfolders":true,"kinds":["Markdown","Text","Pdf"],"skip_hidden":true}}',
    ]);
  });

  it("unticking a kind sends the ticked ones in the offered order, and clears the progress when answered", async () => {
    const calls = open(
      { scan: scan({ subfolders: false, kinds: ["Pdf", "Markdown"], skip_hidden: false }) },
      {
        job_set_scan: () => {
          throw appError("core.scan");
        },
      },
    );
    render(<ScanSection />);
    fireEvent.click(screen.getByRole("checkbox", { name: "PDFs" }));
    await act(settle);
    expect(calls()).toEqual(['job_set_scan {"job":1,"scan":{"subfolders":false,"kinds":["Markdown"],"skip_hidden":false}}']);
    expect(windowStore.getState().notice?.code).toBe("core.scan");
  });

  it("while a scan progress shows, every control is disabled and the line is the section's last part", async () => {
    const calls = open({ scan: scan(null) }, { intake_cancel_scan: () => null });
    render(<ScanSection />);
    act(() => scanProgressStore.setState({ progress: { phase: "Scanning", found: 1234 } }));
    expect(switchNamed("Include subfolders").disabled).toBe(true);
    expect(switchNamed("Skip hidden files").disabled).toBe(true);
    expect(screen.getAllByRole("checkbox").every((c) => (c as HTMLInputElement).disabled)).toBe(true);
    const line = screen.getByRole("status");
    expect(line.textContent).toContain("Found 1,234 files…");
    expect(line.parentElement?.lastElementChild).toBe(line);
    fireEvent.click(within(line).getByRole("button", { name: "Cancel" }));
    await act(settle);
    expect(calls()).toEqual(["intake_cancel_scan {}"]);
  });

  it("no scan view, no section; the progress line alone shows the opening", () => {
    open({});
    const { container } = render(<ScanSection />);
    expect(container.innerHTML).toBe("");
    render(<ScanProgressLine />);
    expect(screen.queryByRole("status")).toBe(null);
    act(() => scanProgressStore.setState({ progress: { phase: "Opening", done: 3, total: 40 } }));
    expect(screen.getByRole("status").textContent).toContain("Opening 3 of 40…");
  });
});

describe("the panel's top", () => {
  it("holds the progress line itself only while the job has no scan options", () => {
    open({ files: [file(1), file(2)] });
    scanProgressStore.setState({ progress: { phase: "Opening", done: 1, total: 2 } });
    const { container } = render(<PanelTop />);
    expect(container.firstElementChild?.getAttribute("role")).toBe("status");
    expect(screen.getAllByRole("status")).toHaveLength(1);
    act(() =>
      windowStore.getState().dispatch({
        type: "jobUpdated",
        info: jobInfo({ files: [file(1), file(2)], rev: 2, scan: { options: null, kinds: ["Markdown"] } as unknown as ScanView }),
      }),
    );
    expect(screen.getAllByRole("status")).toHaveLength(1);
    expect(screen.getByRole("status").closest("section")?.getAttribute("aria-labelledby")).toBeTruthy();
    expect(screen.getByRole("list", { name: "Files" })).toBeTruthy();
  });
});
