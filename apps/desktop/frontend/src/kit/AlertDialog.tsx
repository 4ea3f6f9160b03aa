// The frame of every modal question. The caller owns `open` and hears every
// wish to close (Escape, the cancel button); a click outside does nothing.
// The focus stays inside while open and starts on the element marked
// `data-autofocus`, else on the cancel button. The frame stays drawn for
// its 200 ms closing animation, marked data-state="closed".
import { createFocusTrap, type FocusTrap } from "focus-trap";
import { createContext, type ComponentChildren, type JSX } from "preact";
import { useContext, useEffect, useId, useRef, useState } from "preact/hooks";
import { Button, type ButtonProps } from "./Button";
import { mergeClasses } from "./mergeClasses";

export const DIALOG_CLOSE_MS = 200;

type DialogContext = { onClose: () => void; titleId: string; descriptionId: string; open: boolean };
const Context = createContext<DialogContext>({ onClose: () => {}, titleId: "", descriptionId: "", open: false });

export type AlertDialogProps = {
  open: boolean;
  /** Escape, or the cancel button: the caller decides what closing means. */
  onClose: () => void;
  children?: ComponentChildren;
};

/** The root: draws its parts while open and for the closing animation after. */
export function AlertDialog({ open, onClose, children }: AlertDialogProps) {
  const [present, setPresent] = useState(open);
  const id = useId();
  useEffect(() => {
    if (open) {
      setPresent(true);
      return;
    }
    const timer = setTimeout(() => setPresent(false), DIALOG_CLOSE_MS);
    return () => clearTimeout(timer);
  }, [open]);
  if (!open && !present) return null;
  return (
    <Context.Provider value={{ onClose, titleId: `${id}-title`, descriptionId: `${id}-description`, open }}>
      <div data-slot="alert-dialog" data-state={open ? "open" : "closed"}>
        {children}
      </div>
    </Context.Provider>
  );
}

type Part = JSX.HTMLAttributes<HTMLDivElement> & { children?: ComponentChildren };

const motion = (open: boolean) =>
  open ? "animate-in fade-in-0 motion-reduce:animate-none" : "animate-out fade-out-0 motion-reduce:animate-none";

/** The overlay and the content box over it, with the focus trapped in the box. */
export function AlertDialogContent({ class: className, children, ...rest }: Part) {
  const { onClose, titleId, descriptionId, open } = useContext(Context);
  const box = useRef<HTMLDivElement>(null);
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  useEffect(() => {
    const element = box.current;
    if (element === null || !open) return;
    let trap: FocusTrap | null = createFocusTrap(element, {
      initialFocus: () =>
        element.querySelector<HTMLElement>("[data-autofocus]") ??
        element.querySelector<HTMLElement>('[data-slot="alert-dialog-cancel"]') ??
        element,
      fallbackFocus: element,
      delayInitialFocus: false,
      escapeDeactivates: false,
      clickOutsideDeactivates: false,
      allowOutsideClick: false,
      returnFocusOnDeactivate: true,
      // Visibility checks need layout, which the box has from its first frame on.
      tabbableOptions: { displayCheck: "none" },
    });
    trap.activate();
    return () => {
      trap?.deactivate();
      trap = null;
    };
  }, [open]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || event.defaultPrevented) return;
    // Taken here, so the screen underneath does not close its window.
    event.preventDefault();
    event.stopPropagation();
    if (open) latestClose.current();
  };

  return (
    <>
      <div
        data-slot="alert-dialog-overlay"
        data-state={open ? "open" : "closed"}
        class={mergeClasses("fixed inset-0 z-50 bg-scrim/50", motion(open), !open && "pointer-events-none")}
      />
      <div
        ref={box}
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={descriptionId}
        tabIndex={-1}
        data-slot="alert-dialog-content"
        data-state={open ? "open" : "closed"}
        onKeyDown={onKeyDown}
        class={mergeClasses(
          "fixed top-1/2 left-1/2 z-50 grid w-full max-w-[calc(100%-2rem)] -translate-x-1/2 -translate-y-1/2 gap-4",
          "rounded-lg border bg-background p-6 shadow-lg outline-none [animation-duration:200ms] sm:max-w-lg",
          open ? "zoom-in-95" : "zoom-out-95 pointer-events-none",
          motion(open),
          className as string,
        )}
        {...rest}
      >
        {children}
      </div>
    </>
  );
}

export function AlertDialogHeader({ class: className, ...rest }: Part) {
  return (
    <div
      data-slot="alert-dialog-header"
      class={mergeClasses("flex flex-col gap-2 text-center sm:text-left", className as string)}
      {...rest}
    />
  );
}

export function AlertDialogFooter({ class: className, ...rest }: Part) {
  return (
    <div
      data-slot="alert-dialog-footer"
      class={mergeClasses(
        "flex flex-col-reverse gap-2 sm:flex-row sm:flex-wrap sm:justify-end",
        className as string,
      )}
      {...rest}
    />
  );
}

export function AlertDialogTitle({ class: className, ...rest }: JSX.HTMLAttributes<HTMLHeadingElement>) {
  const { titleId } = useContext(Context);
  return (
    <h2
      id={titleId}
      data-slot="alert-dialog-title"
      class={mergeClasses("text-lg font-semibold", className as string)}
      {...rest}
    />
  );
}

export function AlertDialogDescription({ class: className, ...rest }: Part) {
  const { descriptionId } = useContext(Context);
  return (
    <div
      id={descriptionId}
      data-slot="alert-dialog-description"
      class={mergeClasses("text-sm text-muted-foreground", className as string)}
      {...rest}
    />
  );
}

/** The outlined button that reports the wish to close. */
export function AlertDialogCancel({ onClick, ...rest }: ButtonProps) {
  const { onClose, open } = useContext(Context);
  return (
    <Button
      variant="outline"
      data-slot="alert-dialog-cancel"
      onClick={(event) => {
        if (typeof onClick === "function") onClick(event);
        if (open && !event.defaultPrevented) onClose();
      }}
      {...rest}
    />
  );
}
