import { CircleAlert } from "lucide-preact";
import type { ComponentChildren } from "preact";
import { mergeClasses } from "../../kit";

/** A failure's words beside an alert icon. */
export function AlertIconLine({ children, class: className }: { children: ComponentChildren; class?: string }) {
  return (
    <div role="alert" class={mergeClasses("flex items-start gap-2 text-sm", className)}>
      <CircleAlert aria-hidden="true" class="mt-0.5 size-4 shrink-0 text-destructive" />
      <div class="min-w-0">{children}</div>
    </div>
  );
}
