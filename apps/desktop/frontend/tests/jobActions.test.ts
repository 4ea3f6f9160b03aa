import { afterEach, describe, expect, it } from "vitest";
import { jobActions, openFiles, pasteFromClipboard } from "../src/controllers";
import { setTransport, transport, type Transport } from "../src/invoke";
import { windowStore } from "../src/store/stores";
import { appError, file, jobInfo } from "./fixtures";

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
