// Key presses into the page's intents; the screens decide what each does.
import { useEffect, useRef, useState } from "preact/hooks";
import { t } from "../i18n/messages";

export type Intent = "close" | "save" | "zoomIn" | "zoomOut" | "zoomReset" | "settings" | "paste";

type KeyPress = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey"> & { target: EventTarget | null };

const tagOf = (target: EventTarget | null): string =>
  typeof target === "object" && target !== null && "tagName" in target ? String(target.tagName) : "";

export function isTextField(target: EventTarget | null): boolean {
  if (typeof target === "object" && target !== null && (target as HTMLElement).isContentEditable === true) return true;
  const tag = tagOf(target);
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}

export function shortcutFor(event: KeyPress): Intent | null {
  // A drop-down keeps its own Escape.
  if (event.key === "Escape") return tagOf(event.target) === "SELECT" ? null : "close";
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  switch (event.key.toLowerCase()) {
    case "s":
      return "save";
    case "=":
    case "+":
      return "zoomIn";
    case "-":
    case "_":
      return "zoomOut";
    case "0":
      return "zoomReset";
    case ",":
      return "settings";
    case "v":
      return isTextField(event.target) ? null : "paste";
    default:
      return null;
  }
}

/** Home's Paste hint: the platform's paste key. */
export function pasteKeyLabel(platform: string): string {
  return t(platform === "macos" ? "home.paste_key_mac" : "home.paste_key_other");
}

/**
 * Calls `act` with each key press's intent. A press whose default was already
 * prevented is someone else's; `act` answers whether it acted, and then the
 * default is prevented.
 */
export function useShortcuts(act: (intent: Intent) => boolean): void {
  const latest = useRef(act);
  latest.current = act;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const intent = shortcutFor(event);
      if (intent !== null && latest.current(intent)) event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

/** The document's paste events outside text fields, while `enabled`. */
export function usePasteEvent(enabled: boolean, run: () => void): void {
  const latest = useRef(run);
  latest.current = run;
  useEffect(() => {
    if (!enabled) return;
    const onPaste = (event: Event) => {
      if (event.defaultPrevented || isTextField(event.target)) return;
      event.preventDefault();
      latest.current();
    };
    document.addEventListener("paste", onPaste);
    return () => document.removeEventListener("paste", onPaste);
  }, [enabled]);
}

/** True while something is dragged over the window. */
export function useDragHover(): boolean {
  const [hover, setHover] = useState(false);
  useEffect(() => {
    const on = () => setHover(true);
    const off = () => setHover(false);
    const names = [
      ["dragenter", on],
      ["dragover", on],
      ["drop", off],
      ["dragleave", off],
    ] as const;
    for (const [name, handler] of names) window.addEventListener(name, handler);
    return () => {
      for (const [name, handler] of names) window.removeEventListener(name, handler);
    };
  }, []);
  return hover;
}
