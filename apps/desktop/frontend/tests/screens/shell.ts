// A fake shell for screen tests: each command answers from a table (an
// answer that throws a non-Error is the command's error) and is logged as
// "name {args}".
import { setTransport, type Transport } from "../../src/invoke";

export type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

export function fakeShell(answers: Answers, over: Partial<Transport> = {}) {
  const calls: string[] = [];
  const shell: Transport = {
    invoke: async (command, args) => {
      calls.push(`${command} ${JSON.stringify(args)}`);
      const answer = answers[command];
      if (answer === undefined) throw new Error(`unexpected ${command}`);
      return answer(args);
    },
    listen: () => Promise.resolve(() => {}),
    windowLabel: () => "job-1",
    platform: () => Promise.resolve("linux"),
    closeWindow: () => Promise.resolve(),
    previewBase: () => "/dorvex",
    ...over,
  };
  const previous = setTransport(shell);
  return { calls, restore: () => setTransport(previous) };
}

/** Lets the answers and the renders they cause settle. */
export const settle = (): Promise<void> => new Promise((r) => setTimeout(r, 0));
