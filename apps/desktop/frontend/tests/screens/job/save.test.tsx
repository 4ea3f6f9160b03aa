// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SaveOutcome, SaveResult } from "../../../src/bindings";
import { PasteQuestion } from "../../../src/dialogs/PasteQuestion";
import { JobScreen } from "../../../src/screens/job/JobScreen";
import { windowStore } from "../../../src/store/stores";
import type { WindowAction } from "../../../src/store/windowState";
import { file, jobInfo, rendered } from "../../fixtures";
import { installShell } from "../shell";

let shell: ReturnType<typeof installShell>;
const dispatch = (action: WindowAction) => act(() => windowStore.getState().dispatch(action));
const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));

type Question = Extract<SaveOutcome, { status: "NeedsDecision" }>;
const question = (over: Partial<Question> = {}): Question => ({
  status: "NeedsDecision",
  kind: "Collision",
  file_name: "report.pdf",
  folder: "/home/ana/Documents",
  folder_name: "Documents",
  keep_both_name: "report (2).pdf",
  batch: null,
  ...over,
});
const result = (outcome: SaveOutcome): SaveResult => ({
  outcome,
  output: { folder: "/out" } as SaveResult["output"],
  files: [file(1)],
  close_window: false,
});
const ask = (q: Question) => dispatch({ type: "saveOutcome", outcome: q });
const argsOf = (command: string) => shell.calls.filter((c) => c.command === command).map((c) => c.args);
const dialog = () => screen.queryByRole("alertdialog");
const isOpen = () => dialog()?.dataset.state === "open";
const inDialog = (name: string) => within(dialog()!).getByRole("button", { name });
const viewChoice = (name: string) => within(screen.getByRole("radiogroup", { name: "View" })).getByRole("radio", { name });

beforeEach(() => {
  vi.useFakeTimers();
  shell = installShell({ job_save_with: result({ status: "Saved", file_name: "report (2).pdf", path: "/out/report (2).pdf" }) });
  dispatch({ type: "opened", info: jobInfo({ rendered: rendered(1) }) });
});
afterEach(() => {
  cleanup();
  shell.restore();
  windowStore.getState().dispatch({ type: "closed" });
  vi.useRealTimers();
});

describe("a question about one file", () => {
  it("a collision names the file, starts on Keep Both, and Keep Both sends the decision", async () => {
    render(<JobScreen />);
    ask(question());
    expect(dialog()?.querySelector("h2 em")?.textContent).toBe("report.pdf");
    expect(dialog()?.textContent).toContain("report (2).pdf");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Keep Both" }));
    fireEvent.click(screen.getByRole("button", { name: "Keep Both" }));
    await settle();
    expect(argsOf("job_save_with")).toEqual([{ job: 1, decision: "KeepBoth" }]);
    expect(windowStore.getState().save.status).toBe("saved");
  });

  it.each(["Cancel", "Escape"])("%s sends nothing and leaves the save idle", async (how) => {
    render(<JobScreen />);
    ask(question());
    if (how === "Cancel") fireEvent.click(inDialog("Cancel"));
    else fireEvent.keyDown(dialog()!, { key: "Escape" });
    await settle();
    expect(shell.calls).toEqual([]);
    expect(windowStore.getState().save.status).toBe("idle");
  });

  it("a collision without a keep-both name fills it with nothing", () => {
    render(<JobScreen />);
    ask(question({ keep_both_name: null }));
    expect(dialog()?.textContent).not.toContain("{keep_both}");
  });

  it("a file in use: Try Again replaces, Keep Both keeps both", async () => {
    render(<JobScreen />);
    ask(question({ kind: "InUse" }));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Try Again" }));
    fireEvent.click(screen.getByRole("button", { name: "Try Again" }));
    await settle();
    expect(argsOf("job_save_with")).toEqual([{ job: 1, decision: "Replace" }]);
  });

  it("an unwritable folder whose folder dialog is cancelled saves nothing and shows nothing", async () => {
    shell.answer("job_choose_folder", null);
    render(<JobScreen />);
    ask(question({ kind: "Unwritable" }));
    fireEvent.click(screen.getByRole("button", { name: "Choose Folder…" }));
    await settle();
    expect(argsOf("job_choose_folder")).toEqual([{ job: 1, start: "Documents" }]);
    expect(shell.names()).not.toContain("job_save");
    expect(isOpen()).toBe(false);
    expect(windowStore.getState().save.status).toBe("idle");
  });
});

describe("a question inside a batch", () => {
  const batch = (remaining: number) => ({ done: 1, total: remaining + 2, remaining });

  it("with files remaining offers the box; ticked, Keep Both applies to all", async () => {
    shell.answer("job_save_answer", result({ status: "Finished", summary: { saved: 4, failed: 0, skipped: 0, not_saved: 0, cancelled: false, files: [] } }));
    render(<JobScreen />);
    ask(question({ batch: batch(3) }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Do this for all remaining files" }));
    fireEvent.click(screen.getByRole("button", { name: "Keep Both" }));
    await settle();
    expect(argsOf("job_save_answer")).toEqual([{ job: 1, answer: { choice: "KeepBoth", apply_to_all: true } }]);
  });

  it.each([
    ["a file in use", question({ kind: "InUse", batch: batch(3) })],
    ["the last file", question({ batch: batch(0) })],
  ])("%s shows no box, and Skip applies to this file only", async (_name, q) => {
    shell.answer("job_save_answer", result(q));
    render(<JobScreen />);
    ask(q);
    expect(screen.queryByRole("checkbox")).toBe(null);
    fireEvent.click(screen.getByRole("button", { name: "Skip" }));
    await settle();
    expect(argsOf("job_save_answer")).toEqual([{ job: 1, answer: { choice: "Skip", apply_to_all: false } }]);
  });

  it("an unwritable folder whose dialog is cancelled asks the same again, with the box unticked", async () => {
    shell.answer("job_save_choose_folder", null);
    render(<JobScreen />);
    ask(question({ kind: "Unwritable", batch: batch(2) }));
    fireEvent.click(screen.getByRole("checkbox"));
    fireEvent.click(screen.getByRole("button", { name: "Choose Folder…" }));
    await settle();
    expect(argsOf("job_save_choose_folder")).toEqual([{ job: 1, applyToAll: true }]);
    expect(isOpen()).toBe(true);
    expect(dialog()?.textContent).toContain("This folder can't be saved to");
    expect((screen.getByRole("checkbox") as HTMLInputElement).checked).toBe(false);
  });

  it("Cancel stops the batch", async () => {
    shell.answer("job_save_cancel", null);
    render(<JobScreen />);
    ask(question({ batch: batch(2) }));
    fireEvent.click(inDialog("Cancel"));
    await settle();
    expect(shell.names()).toEqual(["job_save_cancel"]);
  });
});

describe("a failed save", () => {
  it("shows the message, the detail behind a disclosure, and Close returns to idle", async () => {
    render(<JobScreen />);
    dispatch({
      type: "saveFailed",
      error: { kind: "io", code: "save.io", message: "The disk is full.", detail: "ENOSPC", hint: null, texts: [] },
    });
    expect(dialog()?.textContent).toContain("The PDF couldn't be saved");
    expect(dialog()?.textContent).toContain("The disk is full.");
    expect(dialog()?.querySelector("details pre")?.textContent).toBe("ENOSPC");
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await settle();
    expect(windowStore.getState().save.status).toBe("idle");
  });
});

describe("a paste job", () => {
  const paste = { edited: false, unsaved: true, image: false, image_too: true };
  beforeEach(() => {
    dispatch({ type: "closed" });
    dispatch({ type: "opened", info: jobInfo({ kind: "Text", paste, rendered: rendered(1) }) });
    shell.answer("job_paste_text", "# Notes\nline");
    shell.answer("job_update_text", { rev: 2, output: { folder: "/out", file_name: "Notes.pdf" } });
  });

  it("the bar offers view, format (the kind in use), paste and use-image", () => {
    render(<JobScreen />);
    expect(viewChoice("Preview").getAttribute("aria-checked")).toBe("true");
    expect(screen.getByRole("radiogroup", { name: "Read as" }).querySelector('[aria-checked="true"]')?.textContent).toBe(
      "Markdown",
    );
    expect(screen.getByRole("button", { name: "Use the image instead" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Paste" })).toBeTruthy();
  });

  it("the editor loads the text, sends edits after 250 ms, and at once when going back to the preview", async () => {
    render(<JobScreen />);
    fireEvent.click(viewChoice("Text"));
    await settle();
    const editor = screen.getByRole("textbox", { name: "Pasted text" }) as HTMLTextAreaElement;
    expect(editor.value).toBe("# Notes\nline");
    expect(editor.readOnly).toBe(false);
    fireEvent.input(editor, { target: { value: "# Notes\nline 2" } });
    await act(async () => void (await vi.advanceTimersByTimeAsync(249)));
    expect(argsOf("job_update_text")).toEqual([]);
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(argsOf("job_update_text")).toEqual([{ job: 1, text: "# Notes\nline 2" }]);
    fireEvent.input(editor, { target: { value: "# Notes\nline 3" } });
    fireEvent.click(viewChoice("Preview"));
    await settle();
    expect(argsOf("job_update_text")).toHaveLength(2);
    expect(screen.queryByRole("textbox")).toBe(null);
  });

  it("pasting over edited text asks first; confirming pastes with replaceEdits and reloads the editor", async () => {
    shell.answer("job_paste", (args: Record<string, unknown>) =>
      args.replaceEdits
        ? { status: "Replaced", job: jobInfo({ kind: "Text", paste, rev: 3, rendered: rendered(1) }) }
        : { status: "ConfirmReplace" },
    );
    render(
      <>
        <JobScreen />
        <PasteQuestion />
      </>,
    );
    fireEvent.click(viewChoice("Text"));
    await settle();
    shell.answer("job_paste_text", "pasted again");
    fireEvent.click(screen.getByRole("button", { name: "Paste" }));
    await settle();
    expect(dialog()?.textContent).toContain("Replace your edits?");
    fireEvent.click(screen.getByRole("button", { name: "Replace" }));
    await settle();
    expect(argsOf("job_paste")).toEqual([
      { job: 1, replaceEdits: false },
      { job: 1, replaceEdits: true },
    ]);
    expect((screen.getByRole("textbox", { name: "Pasted text" }) as HTMLTextAreaElement).value).toBe("pasted again");
  });
});
