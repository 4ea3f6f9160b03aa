// HTTP to the loopback test host, which runs the real back end behind the
// shell's protocol: `POST /invoke/NAME?window=LABEL` with the arguments as
// the body answers 200 with the value or 400 with the rejection; the
// window's events come as server-sent events from `GET /events?window=LABEL`
// (`event:` the name, `data:` the JSON payload); previews under /dorvex.
//
// Assumed, as the host is not written yet: its own operations are the
// shell's command names (`shell:close`, `shell:platform`) on /invoke, and one
// event stream carries every event of the window, so the page opens it once.
import type { Transport, Unlisten } from "../invoke";
import { eventRouter } from "./eventRouter";
import { shellOperations } from "./shellOperations";

type Place = { search: string; origin: string };

/** Reads `event:`/`data:` blocks from a server-sent event stream until it ends. */
export async function readEvents(
  body: ReadableStream<Uint8Array>,
  deliver: (name: string, data: string) => void,
): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let buffer = "";
  let name = "message";
  let data: string[] = [];
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return;
    buffer += decoder.decode(value, { stream: true });
    let end: number;
    while ((end = buffer.search(/\r\n|\r|\n/)) >= 0) {
      // A lone CR at the end may be the first half of a CRLF.
      if (end === buffer.length - 1 && buffer[end] === "\r") break;
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + (buffer.startsWith("\r\n", end) ? 2 : 1));
      if (line === "") {
        if (data.length > 0) deliver(name, data.join("\n"));
        name = "message";
        data = [];
        continue;
      }
      const colon = line.indexOf(":");
      const field = colon < 0 ? line : line.slice(0, colon);
      const text = colon < 0 ? "" : line.slice(colon + 1).replace(/^ /, "");
      if (field === "event") name = text;
      else if (field === "data") data.push(text);
    }
  }
}

export function testHost(location: Place, fetcher: typeof fetch = fetch): Transport {
  const label = new URLSearchParams(location.search).get("window") || "home";
  const query = `?window=${encodeURIComponent(label)}`;
  const router = eventRouter();
  let stream: Promise<void> | null = null;

  async function invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    const response = await fetcher(`${location.origin}/invoke/${encodeURIComponent(command)}${query}`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(args),
    });
    const text = await response.text();
    if (response.status === 200) return text === "" ? null : JSON.parse(text);
    if (response.status === 400) {
      let rejection: unknown = text;
      try {
        rejection = JSON.parse(text);
      } catch {
        // Not JSON: the host's own failure, reported below.
      }
      if (typeof rejection === "object" && rejection !== null) throw rejection;
      throw new Error(`test host: ${command}: ${String(rejection)}`);
    }
    throw new Error(`test host: ${command} answered ${response.status}`);
  }

  /** Opens the window's event stream; resolves once the host has accepted it. */
  function connect(): Promise<void> {
    stream ??= (async () => {
      const response = await fetcher(`${location.origin}/events${query}`, {
        headers: { accept: "text/event-stream" },
      });
      if (response.status !== 200 || response.body === null) {
        throw new Error(`test host: the event stream answered ${response.status}`);
      }
      readEvents(response.body, (name, data) => {
        let payload: unknown;
        try {
          payload = JSON.parse(data);
        } catch {
          console.warn("test host: an event that is not JSON", name);
          return;
        }
        router.deliver(name, payload);
      })
        .catch((error: unknown) => console.warn("test host: the event stream failed", error))
        // The next listening opens a new stream.
        .finally(() => (stream = null));
    })().catch((error: unknown) => {
      stream = null;
      throw error;
    });
    return stream;
  }

  return {
    invoke,
    async listen(event: string, _label: string | null, handler: (payload: unknown) => void): Promise<Unlisten> {
      await connect();
      return router.add(event, handler);
    },
    windowLabel: () => label,
    ...shellOperations(invoke),
    previewBase: () => "/dorvex",
  };
}
