// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { pasteKeyLabel, useDragHover, usePasteEvent, useShortcuts, type Intent } from "../src/controllers/shortcuts";

afterEach(cleanup);

function Keys({ seen, acts }: { seen: Intent[]; acts: boolean }) {
  useShortcuts((intent) => (seen.push(intent), acts));
  return null;
}

const press = (key: string, init: KeyboardEventInit = {}) => {
  const event = new KeyboardEvent("keydown", { key, ctrlKey: true, cancelable: true, ...init });
  window.dispatchEvent(event);
  return event;
};

describe("key handling", () => {
  it("acts on a press, prevents its default, and leaves a prevented press alone", () => {
    const seen: Intent[] = [];
    render(<Keys seen={seen} acts={true} />);
    expect(press("s").defaultPrevented).toBe(true);
    const taken = new KeyboardEvent("keydown", { key: "s", ctrlKey: true, cancelable: true });
    taken.preventDefault();
    window.dispatchEvent(taken);
    expect(seen).toEqual(["save"]);
  });

  it("a press the handler does not act on keeps its default", () => {
    const seen: Intent[] = [];
    render(<Keys seen={seen} acts={false} />);
    expect(press(",").defaultPrevented).toBe(false);
    expect(seen).toEqual(["settings"]);
  });

  it("a paste event counts outside text fields only, while switched on", () => {
    let pastes = 0;
    function Paste({ on }: { on: boolean }) {
      usePasteEvent(on, () => pastes++);
      return <textarea />;
    }
    const { container, rerender } = render(<Paste on={true} />);
    document.body.dispatchEvent(new Event("paste", { bubbles: true, cancelable: true }));
    container.querySelector("textarea")!.dispatchEvent(new Event("paste", { bubbles: true, cancelable: true }));
    rerender(<Paste on={false} />);
    document.body.dispatchEvent(new Event("paste", { bubbles: true, cancelable: true }));
    expect(pastes).toBe(1);
  });

  it("drag hover lights while dragging and clears on drop or leave", () => {
    const states: boolean[] = [];
    function Hover() {
      states.push(useDragHover());
      return null;
    }
    render(<Hover />);
    act(() => void window.dispatchEvent(new Event("dragenter")));
    act(() => void window.dispatchEvent(new Event("dragleave")));
    act(() => void window.dispatchEvent(new Event("dragover")));
    act(() => void window.dispatchEvent(new Event("drop")));
    expect(states).toEqual([false, true, false, true, false]);
  });

  it.each([
    ["macos", "⌘V"],
    ["linux", "Ctrl+V"],
    ["windows", "Ctrl+V"],
  ])("the paste key on %s is %s", (platform, label) => {
    expect(pasteKeyLabel(platform)).toBe(label);
  });
});
