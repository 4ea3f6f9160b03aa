// The page's one seam to the back end. Everything that crosses it goes
// through the `Transport` installed here: in the shell, its script bridge;
// under test, HTTP to the loopback test host. bindings.ts imports `invoke`.
//
// Contract of `invoke`: resolves with the command's JSON answer; when the
// command answers with an error, rejects with that error's JSON value (an
// `AppError` object, never an `Error`); a failure of the transport itself
// rejects with an `Error`.

export type Unlisten = () => void;

export interface Transport {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Listens to `event`, for one window's label or (label null) for every target. */
  listen(event: string, label: string | null, handler: (payload: unknown) => void): Promise<Unlisten>;
  /** The label of the window that shows this page. */
  windowLabel(): string;
  /** The operating system's platform name as the shell reports it. */
  platform(): Promise<string>;
  /** Asks the shell to close this window. */
  closeWindow(): Promise<void>;
  /** Where page previews are fetched from ("dorvex://localhost" in the shell, "/dorvex" on the host). */
  previewBase(): string;
}

/** A transport that refuses everything: what the page has until one is installed. */
const unconnected: Transport = {
  invoke: (command) => Promise.reject(new Error(`no transport for "${command}"`)),
  listen: (event) => Promise.reject(new Error(`no transport for "${event}"`)),
  windowLabel: () => "home",
  platform: () => Promise.resolve("macos"),
  closeWindow: () => Promise.reject(new Error("no transport for closing")),
  previewBase: () => "dorvex://localhost",
};

let current: Transport = unconnected;

/** Installs the transport; answers the one it replaced (tests put it back). */
export function setTransport(transport: Transport): Transport {
  const previous = current;
  current = transport;
  return previous;
}

export function transport(): Transport {
  return current;
}

export function invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
  return current.invoke(command, args);
}
