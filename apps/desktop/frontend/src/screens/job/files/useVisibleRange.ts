// Which lines of a long list meet the view of its scrolling ancestor.
import { useEffect, useState, type MutableRef } from "preact/hooks";
import { visibleRange, WINDOW_FROM, type LineRange } from "./geometry";

/** The nearest scrolling ancestor, or null for the page itself. */
function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node !== null; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return null;
}

/** Every line while the list is short; for a long one the lines near the view, followed as it scrolls. */
export function useVisibleRange(list: MutableRef<HTMLElement | null>, offsets: Float64Array): LineRange {
  const count = offsets.length - 1;
  const windowed = count > WINDOW_FROM;
  const [range, setRange] = useState<LineRange>(() => ({ from: 0, to: windowed ? Math.min(count, 40) : count }));

  useEffect(() => {
    const element = list.current;
    if (!windowed || element === null) {
      setRange((r) => (r.from === 0 && r.to === count ? r : { from: 0, to: count }));
      return;
    }
    const view = scrollParent(element);
    const update = () => {
      const viewTop = view === null ? 0 : view.getBoundingClientRect().top;
      const height = view === null ? window.innerHeight : view.clientHeight;
      const next = visibleRange(offsets, viewTop - element.getBoundingClientRect().top, height);
      setRange((r) => (r.from === next.from && r.to === next.to ? r : next));
    };
    update();
    const scroller: EventTarget = view ?? window;
    scroller.addEventListener("scroll", update, { passive: true });
    window.addEventListener("resize", update);
    const sizes = view === null || typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    sizes?.observe(view as HTMLElement);
    return () => {
      scroller.removeEventListener("scroll", update);
      window.removeEventListener("resize", update);
      sizes?.disconnect();
    };
  }, [list, offsets, windowed, count]);

  return range;
}
