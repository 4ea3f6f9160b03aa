// The shell's script bridge. One message handler with reply, `dorvex`: the
// page posts NAME "\n" ARGS-JSON and gets back the JSON text
// {"ok":true,"value":…} or {"ok":false,"error":…}; an application error is an
// object (an `AppError`), a failure of the bridge itself a string. The
// shell's own operations are the commands `shell:listen`, `shell:unlisten`,
// `shell:close` and `shell:platform`. Events reach the page as calls of
// `window.__dorvex_event(name, payload)`, only for names the page listens
// to, and only the window's own (the shell sends each page its window's
// events), so a listener for every target and one for the label are alike.
//
// Assumed, as the protocol does not say it: the page learns its window's
// label from `?window=` of its address, as on the test host, and is "home"
// without one.
import type { Transport, Unlisten } from "../invoke";
import { eventRouter } from "./eventRouter";
import { shellOperations } from "./shellOperations";

export type ShellChannel = { postMessage(message: string): Promise<unknown> };
export type ShellGlobal = {
  webkit?: { messageHandlers?: { dorvex?: ShellChannel } };
  __dorvex_event?: (name: string, payload: unknown) => void;
};

type Reply = { ok: true; value: unknown } | { ok: false; error: unknown };

function parseReply(text: unknown): Reply {
  if (typeof text !== "string") throw new Error("shell bridge: the reply is not text");
  const reply = JSON.parse(text) as Reply;
  if (typeof reply !== "object" || reply === null || typeof reply.ok !== "boolean") {
    throw new Error("shell bridge: the reply has no \"ok\"");
  }
  return reply;
}

export function shellBridge(
  scope: ShellGlobal = globalThis as unknown as ShellGlobal,
  location: { search: string } = globalThis.location ?? { search: "" },
): Transport {
  const label = new URLSearchParams(location.search).get("window") || "home";

  async function invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    const channel = scope.webkit?.messageHandlers?.dorvex;
    if (channel === undefined) throw new Error(`shell bridge: no channel for "${command}"`);
    let reply: Reply;
    try {
      reply = parseReply(await channel.postMessage(`${command}\n${JSON.stringify(args)}`));
    } catch (error) {
      throw error instanceof Error ? error : new Error(`shell bridge: ${String(error)}`);
    }
    if (reply.ok) return reply.value;
    // A command's own error is a value for the bindings; anything else is the bridge's.
    if (typeof reply.error === "object" && reply.error !== null) throw reply.error;
    throw new Error(`shell bridge: ${String(reply.error)}`);
  }

  const router = eventRouter();
  scope.__dorvex_event = (name, payload) => router.deliver(name, payload);

  async function listen(event: string, _label: string | null, handler: (payload: unknown) => void): Promise<Unlisten> {
    if (!router.has(event)) await invoke("shell:listen", { event });
    return router.add(event, handler, () => {
      invoke("shell:unlisten", { event }).catch((error: unknown) => console.warn("unlisten", event, error));
    });
  }

  return {
    invoke,
    listen,
    windowLabel: () => label,
    ...shellOperations(invoke),
    previewBase: () => "dorvex://localhost",
  };
}
