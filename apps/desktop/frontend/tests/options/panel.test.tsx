// @vitest-environment happy-dom
// The panel on the window's real store and options controller, with the
// back end answered by a fake shell.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { JobInfo, OutputView } from "../../src/bindings";
import { t } from "../../src/i18n/messages";
import { setTransport, transport, type Transport } from "../../src/invoke";
import { OptionsPanel } from "../../src/options";
import { caretAfter } from "../../src/options/sections/OutputSection";
import { encodingRequestStore, windowStore } from "../../src/store/stores";
import { appError, file, jobInfo, rendered } from "../fixtures";
import { facts, fullOptions } from "./fixtures";

type Answer = (args: Record<string, unknown>) => Promise<unknown>;
const calls: { command: string; args: Record<string, unknown> }[] = [];

function fakeShell(answers: Record<string, Answer>) {
  setTransport({
    invoke: (command: string, args: Record<string, unknown>) => {
      calls.push({ command, args });
      return answers[command]?.(args) ?? Promise.reject(new Error(command));
    },
    windowLabel: () => "job-1",
  } as unknown as Transport);
}

const output = (over: Partial<OutputView> = {}): OutputView => ({
  name_input: "notes",
  blocked: null,
  file_name: "notes.pdf",
  folder: "/home/ana/Documents",
  folder_name: "Documents",
  path: "/home/ana/Documents/notes.pdf",
  exists: false,
  separate: null,
  ...over,
});

const open = (over: Partial<JobInfo> = {}) =>
  act(() => windowStore.getState().dispatch({ type: "opened", info: jobInfo({ options: fullOptions(), output: output(), ...over }) }));

const previous = transport();
beforeEach(() => {
  calls.length = 0;
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setTransport(previous);
  windowStore.getState().dispatch({ type: "closed" });
});

/** Lets `ms` of fake time pass, promises and redraws included. */
const wait = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

const names = () => calls.map((c) => c.command);
const makeDefaults = () => screen.getByRole("button", { name: t("convert.make_defaults") }) as HTMLButtonElement;
const sectionTitles = () => [...document.querySelectorAll("section h3, section summary")].map((e) => e.textContent);

describe("the options panel", () => {
  it("draws nothing without options, and the sections of a Markdown job with one", async () => {
    const view = render(<OptionsPanel top={<div data-testid="files" />} />);
    expect(view.container.innerHTML).toBe("");
    await open();
    const panel = screen.getByRole("complementary", { name: t("options.title") });
    expect(within(panel).getByTestId("files")).toBeTruthy();
    expect(sectionTitles()).toEqual(
      ["output", "page", "text", "markdown", "more"].map((s) => t(`options.section.${s}`)),
    );
    await act(() =>
      windowStore.getState().dispatch({
        type: "rendered",
        event: rendered(1, { source: facts({ kind: "Text" }) }),
      }),
    );
    expect(sectionTitles()).toContain(t("options.section.plain_text"));
    expect(sectionTitles()).not.toContain(t("options.section.markdown"));
  });

  it("one margin edit is checked once and sent once, 250 ms after the last change", async () => {
    fakeShell({
      options_check: async () => [],
      job_set_options: async () => ({ rev: 2, info: null }),
    });
    await open({ options: fullOptions({ margins: { Custom: { top: 72, right: 72, bottom: 72, left: 72 } } }) });
    render(<OptionsPanel />);
    const top = screen.getByLabelText(t("options.margin.top")) as HTMLInputElement;
    fireEvent.input(top, { target: { value: "1." } });
    fireEvent.input(top, { target: { value: "1.5" } });
    expect(top.value).toBe("1.5");
    await wait(249);
    expect(names()).toEqual([]);
    await wait(1);
    expect(names()).toEqual(["options_check", "job_set_options"]);
    expect(calls[0]?.args.unit).toBe("Inch");
    expect((calls[1]?.args.options as { margins: unknown }).margins).toEqual({
      Custom: { top: 108, right: 72, bottom: 72, left: 72 },
    });
  });

  it("Make these my defaults sends a pending edit first, saves it, and the pill goes after 2.5 s", async () => {
    fakeShell({
      options_check: async () => [],
      job_set_options: async () => ({ rev: 2, info: null }),
      settings_save_defaults: async () => ({}),
    });
    await open();
    render(<OptionsPanel />);
    fireEvent.click(screen.getByRole("radio", { name: t("options.orientation.landscape") }));
    await act(async () => {
      fireEvent.click(makeDefaults());
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(names()).toEqual(["options_check", "job_set_options", "settings_save_defaults"]);
    expect((calls[2]?.args.options as { orientation: string }).orientation).toBe("Landscape");
    expect(screen.getByText(t("convert.defaults_saved")).getAttribute("role")).toBe("status");
    await wait(2499);
    expect(screen.queryByText(t("convert.defaults_saved"))).toBeTruthy();
    await wait(1);
    expect(screen.queryByText(t("convert.defaults_saved"))).toBeNull();
  });

  it("a failed save of the defaults shows its message and leaves the options alone", async () => {
    fakeShell({ settings_save_defaults: () => Promise.reject({ ...appError("settings.write"), message: "No room" }) });
    await open();
    render(<OptionsPanel />);
    const before = windowStore.getState().options;
    await act(async () => {
      fireEvent.click(makeDefaults());
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByRole("alert").textContent).toBe("No room");
    expect(windowStore.getState().options).toBe(before);
  });

  it("is disabled with an invalid field, and the flush refuses to save", async () => {
    fakeShell({});
    await open({ options: fullOptions({ page_size: { Custom: { w_pt: 612, h_pt: 792 } } }) });
    render(<OptionsPanel />);
    fireEvent.input(screen.getByLabelText(t("options.width")), { target: { value: "wide" } });
    expect(windowStore.getState().invalidFields).toEqual(["page_width"]);
    expect(makeDefaults().disabled).toBe(true);
    await wait(1000);
    expect(names()).toEqual([]);
  });

  it("while a batch save runs every option control, and the defaults action, is disabled", async () => {
    await open({ busy: true, mode: "Merge", files: [file(1), file(2, { kind: "Image" })] });
    render(<OptionsPanel top={<button type="button">files</button>} />);
    const fieldset = document.querySelector("fieldset") as HTMLFieldSetElement;
    expect(fieldset.disabled).toBe(true);
    expect(fieldset.contains(makeDefaults())).toBe(true);
    expect(fieldset.contains(screen.getByRole("radio", { name: t("options.image_placement.fill") }))).toBe(true);
    expect(fieldset.contains(screen.getByText("files"))).toBe(false);
  });

  it("an encoding request opens More and focuses its encoding choice", async () => {
    await open();
    render(<OptionsPanel />);
    const details = document.querySelector("details") as HTMLDetailsElement;
    expect(details.open).toBe(false);
    await act(() => encodingRequestStore.setState({ requests: encodingRequestStore.getState().requests + 1 }));
    expect(details.open).toBe(true);
    // The focus moves once the section is drawn open: a closed one gives no focus in a browser.
    await wait(0);
    expect(document.activeElement).toBe(screen.getByLabelText(t("options.encoding")));
  });
});

describe("Save as", () => {
  const nameField = () => screen.getByLabelText(t("output.name")) as HTMLInputElement;

  it("a colon is taken out: the field shows the answer, the caret stays, and the reason shows for 3 s", async () => {
    fakeShell({
      job_set_output_name: async (args) =>
        output({ name_input: String(args.name).replace(":", ""), blocked: "InvalidChar" }),
    });
    await open();
    render(<OptionsPanel />);
    const input = nameField();
    input.value = "no:tes";
    input.setSelectionRange(3, 3);
    await act(async () => {
      fireEvent.input(input);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(input.value).toBe("notes");
    expect(input.selectionStart).toBe(2);
    const tip = screen.getByText(t("output.blocked.invalid_char"));
    expect(tip.getAttribute("role")).toBe("status");
    expect(input.getAttribute("aria-describedby")).toBe(tip.id);
    await wait(3000);
    expect(screen.queryByText(t("output.blocked.invalid_char"))).toBeNull();
    expect(input.getAttribute("aria-describedby")).toBeNull();
  });

  it("of two quick keystrokes answered in reverse order, only the second answer counts", async () => {
    const waiting: ((v: unknown) => void)[] = [];
    fakeShell({ job_set_output_name: () => new Promise((resolve) => waiting.push(resolve)) });
    await open();
    render(<OptionsPanel />);
    fireEvent.input(nameField(), { target: { value: "a" } });
    fireEvent.input(nameField(), { target: { value: "ab" } });
    await act(async () => {
      waiting[1]?.(output({ name_input: "ab", file_name: "ab.pdf" }));
      await vi.advanceTimersByTimeAsync(0);
      waiting[0]?.(output({ name_input: "a", file_name: "a.pdf" }));
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(windowStore.getState().job?.output.file_name).toBe("ab.pdf");
    expect(nameField().value).toBe("ab");
  });

  it.each([
    [3, "no:tes", "notes", 2],
    [1, "::a", "a", 0],
    [4, "abcd", "abcd", 4],
  ])("the caret at %i of %j, answered %j, goes to %i", (at, typed, answer, expected) => {
    expect(caretAfter(at, typed, answer)).toBe(expected);
  });

  it("one PDF per file: the folder line, the way back to each original, and the count", async () => {
    fakeShell({ job_use_source_folders: async () => jobInfo({ options: fullOptions(), output: output() }) });
    await open({
      mode: "Separate",
      output: output({
        separate: { count: 3, folder: "/out/pdfs", folder_name: "pdfs", mirror: false, mirror_name: "Docs (PDF)" },
      }),
    });
    render(<OptionsPanel />);
    expect(screen.getByText("pdfs")).toBeTruthy();
    expect(screen.getByText(t("output.mirror", { name: "Docs (PDF)" }))).toBeTruthy();
    expect(screen.getByText("3 PDFs in /out/pdfs")).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: t("output.next_to_each") }));
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(names()).toEqual(["job_use_source_folders"]);
  });
});
