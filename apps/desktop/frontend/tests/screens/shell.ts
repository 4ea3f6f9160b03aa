// A fake shell for screen tests: each command answers from a table (a value,
// or a function of the arguments); an answer that throws a non-Error object
// is the command's AppError. Every call is recorded.
import { setTransport, type Transport } from "../../src/invoke";

export type Answer = unknown;
export type Call = { command: string; args: Record<string, unknown> };

export function installShell(answers: Record<string, Answer> = {}) {
  const calls: Call[] = [];
  const table = { ...answers };
  const shell: Transport = {
    invoke: async (command, args) => {
      calls.push({ command, args });
      if (!(command in table)) return new Promise(() => {});
      const answer = table[command];
      return typeof answer === "function" ? (answer as (a: Record<string, unknown>) => unknown)(args) : answer;
    },
    listen: () => Promise.resolve(() => {}),
    windowLabel: () => "home",
    platform: () => Promise.resolve("linux"),
    closeWindow: async () => {
      calls.push({ command: "shell:close", args: {} });
    },
    previewBase: () => "dorvex://localhost",
  };
  const previous = setTransport(shell);
  return {
    calls,
    names: () => calls.map((c) => c.command),
    answer: (command: string, value: Answer) => {
      table[command] = value;
    },
    restore: () => setTransport(previous),
  };
}

/** An AppError as a command rejects with it. */
export const failure = (code: string, message = code) => {
  return () => Promise.reject({ kind: "io", code, message, detail: null, hint: null, texts: [] });
};
