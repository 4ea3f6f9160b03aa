// Key presses into the page's intents; the screens decide what each does.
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
