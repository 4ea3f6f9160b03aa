import { afterEach, describe, expect, it } from "vitest";
import { jobActions, openFiles, pasteFromClipboard } from "../src/controllers";
import { setTransport, transport, type Transport } from "../src/invoke";
import { holdRender } from "../src/controllers/windowEvents";
import { scanProgressStore, windowStore } from "../src/store/stores";
import { appError, file, jobInfo, rendered } from "./fixtures";

function fakeShell(answers: Record<string, (args: Record<string, unknown>) => Promise<unknown>>) {
  const calls: string[] = [];
  const shell = {
    invoke: (command: string, args: Record<string, unknown>) => {
      calls.push(`${command} ${JSON.stringify(args)}`);
      return answers[command]?.(args) ?? Promise.reject(new Error(command));
    },
    windowLabel: () => "job-1",
  } as unknown as Transport;
  setTransport(shell);
  return calls;
}

const previous = transport();
afterEach(() => {
  setTransport(previous);
  windowStore.getState().dispatch({ type: "closed" });
});

describe("job actions", () => {
  it("do nothing without a job", async () => {
    const calls = fakeShell({});
    await jobActions.selectFile(1);
    await jobActions.addFiles();
    expect(calls).toEqual([]);
  });

  it("answer the job's info, or the error as the window's notice", async () => {
    windowStore.getState().dispatch({ type: "opened", info: jobInfo() });
    const calls = fakeShell({
      job_remove_file: async () => jobInfo({ files: [file(2)], rev: 2 }),
      job_sort_by_name: () => Promise.reject(appError("core.sort")),
    });
    await jobActions.removeFile(1);
    expect(windowStore.getState().job?.files.map((f) => f.id)).toEqual([2]);
    await jobActions.sortByName();
    expect(windowStore.getState().notice?.code).toBe("core.sort");
    expect(calls).toEqual(['job_remove_file {"job":1,"file":1}', 'job_sort_by_name {"job":1}']);
  });

  it("a cancelled dialog ends adding and opening", async () => {
    windowStore.getState().dispatch({ type: "opened", info: jobInfo() });
    const calls = fakeShell({ dialog_open_files: async () => [] });
    await jobActions.addFiles();
    await openFiles();
    expect(calls).toEqual(["dialog_open_files {}", "dialog_open_files {}"]);
  });

  it("an open ends the scan line, and a render that came before the answer is shown", async () => {
    const calls = fakeShell({
      dialog_open_files: async () => ["/home/ana/f1.md"],
      job_open: async () => {
        // The scan's last step and the first render, both before the answer reaches the page.
        scanProgressStore.setState({ progress: { phase: "Opening", done: 1, total: 1 } });
        holdRender({ type: "rendered", event: rendered(1, { job: 7 }) });
        return jobInfo({ job: 7, rev: 1, files: [file(1, { status: "Rendering" })] });
      },
      job_info: async () => jobInfo({ job: 7, rev: 1 }),
    });
    await openFiles();
    await new Promise((resolve) => setTimeout(resolve, 0));
    // The render shown, its rows are asked for again.
    expect(calls).toEqual(["dialog_open_files {}", 'job_open {"paths":["/home/ana/f1.md"]}', 'job_info {"job":7}']);
    expect(scanProgressStore.getState().progress).toBeNull();
    expect(windowStore.getState().shown?.rev).toBe(1);
    expect(windowStore.getState().job?.files[0]?.status).toBe("Ready");
  });

  it("pasting from the clipboard is single-flight", async () => {
    let answer: (v: unknown) => void = () => {};
    const calls = fakeShell({ clipboard_paste: () => new Promise((r) => (answer = r)) });
    const first = pasteFromClipboard();
    await pasteFromClipboard();
    answer(jobInfo({ job: 5 }));
    await first;
    expect(calls).toEqual(["clipboard_paste {}"]);
    expect(windowStore.getState().job?.job).toBe(5);
  });
});
