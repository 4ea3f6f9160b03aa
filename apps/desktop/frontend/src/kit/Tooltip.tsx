// A hint that opens 300 ms after the pointer or the focus reaches its
// trigger and sits 4 px from it; the trigger is described by it.
import { autoUpdate, computePosition, flip, offset, shift } from "@floating-ui/dom";
import { cloneElement, isValidElement, type ComponentChildren, type VNode } from "preact";
import { useEffect, useId, useRef, useState } from "preact/hooks";
import { mergeClasses } from "./mergeClasses";

export const TOOLTIP_DELAY_MS = 300;
export const TOOLTIP_OFFSET_PX = 4;

export type TooltipProps = {
  content: ComponentChildren;
  /** One element: it keeps its own handlers and gains the tooltip's. */
  children: VNode;
  side?: "top" | "bottom" | "left" | "right";
  class?: string;
};

type Handler = ((event: Event) => void) | undefined;
const chain = (own: Handler, added: (event: Event) => void) => (event: Event) => {
  own?.(event);
  added(event);
};

export function Tooltip({ content, children, side = "top", class: className }: TooltipProps) {
  const id = useId();
  const [trigger, setTrigger] = useState<HTMLElement | null>(null);
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const floating = useRef<HTMLDivElement>(null);

  const cancel = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const show = (event: Event) => {
    const target = event.currentTarget as HTMLElement;
    cancel();
    timer.current = setTimeout(() => {
      timer.current = null;
      setTrigger(target);
      setOpen(true);
    }, TOOLTIP_DELAY_MS);
  };
  const hide = () => {
    cancel();
    setOpen(false);
  };
  useEffect(() => cancel, []);

  useEffect(() => {
    const element = floating.current;
    if (!open || trigger === null || element === null) return;
    // Placed through the CSSOM: the page's policy refuses style attributes.
    return autoUpdate(trigger, element, () => {
      void computePosition(trigger, element, {
        placement: side,
        strategy: "fixed",
        middleware: [offset(TOOLTIP_OFFSET_PX), flip(), shift({ padding: 8 })],
      }).then(({ x, y }) => {
        element.style.left = `${x}px`;
        element.style.top = `${y}px`;
      });
    });
  }, [open, trigger, side]);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") hide();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [open]);

  if (!isValidElement(children)) return <>{children}</>;
  const props = children.props as Record<string, unknown>;
  const described = [props["aria-describedby"], open ? id : null].filter(Boolean).join(" ") || undefined;
  return (
    <>
      {cloneElement(children, {
        "aria-describedby": described,
        onPointerEnter: chain(props.onPointerEnter as Handler, show),
        onPointerLeave: chain(props.onPointerLeave as Handler, hide),
        onFocus: chain(props.onFocus as Handler, show),
        onBlur: chain(props.onBlur as Handler, hide),
        onPointerDown: chain(props.onPointerDown as Handler, hide),
      })}
      {open && (
        <div
          ref={floating}
          id={id}
          role="tooltip"
          data-slot="tooltip"
          class={mergeClasses(
            "pointer-events-none fixed top-0 left-0 z-50 w-max max-w-xs rounded-md bg-foreground px-3 py-1.5",
            "text-xs text-balance text-background animate-in fade-in-0",
            className,
          )}
        >
          {content}
        </div>
      )}
    </>
  );
}
