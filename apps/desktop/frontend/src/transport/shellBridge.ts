// The shell's script bridge: commands and events cross the web view's message
// channel; previews come from dorvex://localhost. Stub until the bridge
// protocol lands: every call fails as a transport failure (an `Error`).
import type { Transport } from "../invoke";

export function shellBridge(): Transport {
  const missing = (what: string) => Promise.reject(new Error(`shell bridge: ${what} is not connected yet`));
  return {
    invoke: (command) => missing(command),
    listen: (event) => missing(event),
    windowLabel: () => "home",
    platform: () => Promise.resolve("macos"),
    closeWindow: () => missing("close"),
    previewBase: () => "dorvex://localhost",
  };
}
