// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { largeTexts, LargeFileQuestion } from "../../src/dialogs/LargeFileQuestion";
import { PasteQuestion } from "../../src/dialogs/PasteQuestion";
import { windowStore } from "../../src/store/stores";
import { jobInfo } from "../fixtures";
import { installShell } from "./shell";

let shell: ReturnType<typeof installShell>;
const dispatch = (action: Parameters<ReturnType<typeof windowStore.getState>["dispatch"]>[0]) =>
  act(() => windowStore.getState().dispatch(action));

beforeEach(() => {
  shell = installShell();
});
afterEach(() => {
  cleanup();
  shell.restore();
  windowStore.getState().dispatch({ type: "closed" });
});

describe("the large-file question", () => {
  it.each([
    [{ files: 1, size: "48 MB", pages: 1200, rows: 90000 }, "This table has 90,000 rows and would make about 1,200 pages, which may take a while.", "Make a PDF of this large file?"],
    [{ files: 1, size: "48 MB", pages: 1200, rows: null }, "This 48 MB file would make about 1,200 pages and may take a while.", "Make a PDF of this large file?"],
    [{ files: 3, size: "48 MB", pages: 1200, rows: 500 }, "These 3 files (48 MB) would make about 1,200 pages and may take a while.", "Make PDFs of these large files?"],
  ])("%j", (large, message, title) => {
    expect(largeTexts(large)).toEqual({ title, message });
  });

  it("Make PDF renders, Escape skips, and the answered job closes it", async () => {
    const large = { files: 1, size: "48 MB", pages: 1200, rows: null };
    shell.answer("job_answer_large", (args: Record<string, unknown>) => jobInfo({ rev: 2, large: args.render ? null : large }));
    dispatch({ type: "opened", info: jobInfo({ large }) });
    render(<LargeFileQuestion />);
    const dialog = screen.getByRole("alertdialog");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Skip" }));
    fireEvent.keyDown(dialog, { key: "Escape" });
    await waitFor(() => expect(shell.calls).toHaveLength(1));
    expect(screen.getByRole("alertdialog").dataset.state).toBe("open");
    fireEvent.click(screen.getByRole("button", { name: "Make PDF" }));
    await waitFor(() => expect(screen.getByRole("alertdialog").dataset.state).toBe("closed"));
    expect(shell.calls.map((c) => c.args)).toEqual([
      { job: 1, render: false },
      { job: 1, render: true },
    ]);
  });
});

describe("the paste question", () => {
  beforeEach(() => {
    dispatch({
      type: "opened",
      info: jobInfo({ paste: { edited: true, unsaved: true, image: false, image_too: false } }),
    });
  });

  it("replace: confirming pastes again with replaceEdits; focus starts on Cancel", async () => {
    shell.answer("job_paste", { status: "ConfirmReplace" });
    render(<PasteQuestion />);
    dispatch({ type: "pasteAsk", question: "replace" });
    expect(screen.getByRole("alertdialog").textContent).toContain("Replace your edits?");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Cancel" }));
    fireEvent.click(screen.getByRole("button", { name: "Replace" }));
    await waitFor(() => expect(shell.names()).toContain("job_paste"));
    expect(shell.calls.find((c) => c.command === "job_paste")?.args).toEqual({ job: 1, replaceEdits: true });
  });

  it("discard: Escape keeps the edits and sends nothing; the texts stay while it fades", () => {
    render(<PasteQuestion />);
    dispatch({ type: "pasteAsk", question: "discard" });
    fireEvent.keyDown(screen.getByRole("alertdialog"), { key: "Escape" });
    expect(windowStore.getState().paste.question).toBe(null);
    expect(screen.getByRole("alertdialog").textContent).toContain("Discard your edits?");
    expect(shell.calls).toEqual([]);
  });

  it("discard: confirming closes the window, discarding", async () => {
    shell.answer("window_close", "Closed");
    render(<PasteQuestion />);
    dispatch({ type: "pasteAsk", question: "discard" });
    fireEvent.click(screen.getByRole("button", { name: "Discard" }));
    await waitFor(() => expect(shell.calls).toEqual([{ command: "window_close", args: { discard: true } }]));
  });
});
