// HTTP to the loopback test host, which runs the real back end behind the
// shell's protocol: commands as requests, events as server-sent events, the
// window's label from `?window=`, previews under /dorvex. Stub until the
// host's routes land: every call fails as a transport failure (an `Error`).
import type { Transport } from "../invoke";

export function testHost(location: { search: string }): Transport {
  const label = new URLSearchParams(location.search).get("window") ?? "home";
  const missing = (what: string) => Promise.reject(new Error(`test host: ${what} is not connected yet`));
  return {
    invoke: (command) => missing(command),
    listen: (event) => missing(event),
    windowLabel: () => label,
    platform: () => missing("platform"),
    closeWindow: () => missing("close"),
    previewBase: () => "/dorvex",
  };
}
