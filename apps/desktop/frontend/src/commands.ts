// Reading the back end's answers, the window's own operations and the typed
// event listeners. The wrappers in bindings.ts answer result records; the
// page's operations want a value or a thrown `AppError`.
import type { AppError, IntakeView, LanguageView, RenderedEvent, RenderFailedEvent, Result } from "./bindings";
import { transport, type Unlisten } from "./invoke";
import type { SaveProgressEvent } from "./store/windowState";

/** Gives the answer's `data`, or throws its `error`. A bridge failure rejects as it came. */
export async function unwrapResult<T>(answer: Promise<Result<T, AppError>>): Promise<T> {
  const result = await answer;
  if (result.status === "error") throw result.error;
  return result.data;
}

/** An object with a `code` is an `AppError` as it is; anything else becomes an internal one. */
export function toAppError(value: unknown): AppError {
  if (typeof value === "object" && value !== null && "code" in value) return value as AppError;
  const message = value instanceof Error ? value.message : String(value);
  return { kind: "internal", code: "core.internal", message, detail: null, hint: null, texts: [] };
}

/** The `intake://scan-progress` payload; `progress` is shown as it comes. */
export type ScanProgressEvent = { window: string; progress: unknown };

/** The nine events and their payloads as the back end sends them. */
export type EventPayloads = {
  "app://close-requested": null;
  "app://language-changed": LanguageView;
  "app://open-about": null;
  "app://open-settings": null;
  "intake://job-created": IntakeView;
  "intake://scan-progress": ScanProgressEvent;
  "job://render-failed": RenderFailedEvent;
  "job://rendered": RenderedEvent;
  "job://save-progress": SaveProgressEvent;
};
export type EventName = keyof EventPayloads;

/** Listens to one event, for `label`'s window or (null) for every target. */
export function listen<N extends EventName>(
  name: N,
  label: string | null,
  handler: (payload: EventPayloads[N]) => void,
): Promise<Unlisten> {
  return transport().listen(name, label, (payload) => handler(payload as EventPayloads[N]));
}

export function currentWindowLabel(): string {
  try {
    return transport().windowLabel() || "home";
  } catch {
    return "home";
  }
}

export async function currentPlatform(): Promise<string> {
  try {
    return (await transport().platform()) || "macos";
  } catch {
    return "macos";
  }
}

export function closeCurrentWindow(): Promise<void> {
  return transport().closeWindow();
}
