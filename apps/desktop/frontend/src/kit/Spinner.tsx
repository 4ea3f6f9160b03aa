import { LoaderCircle } from "lucide-preact";
import { mergeClasses } from "./mergeClasses";

/** A status element with a spinning circle, 20 px unless `className` sets a size. */
export function Spinner({ label, className }: { label: string; className?: string }) {
  return (
    <span role="status" aria-label={label} class="inline-flex">
      <LoaderCircle aria-hidden="true" class={mergeClasses("size-5 animate-spin", className)} />
    </span>
  );
}
