import type { ComponentChildren } from "preact";
import { mergeClasses } from "./mergeClasses";

/** A failed action's words under the buttons that ran it. */
export function AlertLine({ children, class: className }: { children: ComponentChildren; class?: string }) {
  return (
    <p role="alert" class={mergeClasses("border-l-2 border-highlight pl-2 text-left text-sm", className)}>
      {children}
    </p>
  );
}
