// The small pieces of every option section: the section, a labelled field,
// a switch row, the switch and the text field.
import type { ComponentChildren, JSX } from "preact";
import { useId } from "preact/hooks";
import { mergeClasses } from "./mergeClasses";

export function OptionSection({ title, children }: { title: string; children?: ComponentChildren }) {
  const id = useId();
  return (
    <section
      aria-labelledby={id}
      data-slot="option-section"
      class="flex flex-col gap-3 border-b p-4 last:border-b-0"
    >
      <h3 id={id} class="text-xs font-medium tracking-wide text-muted-foreground uppercase">
        {title}
      </h3>
      {children}
    </section>
  );
}

/** A label line above its control; the control names `id` as its label. */
export function LabelledField({ label, id, children }: { label: string; id: string; children?: ComponentChildren }) {
  return (
    <div class="flex flex-col gap-1.5">
      <span id={id} class="text-sm font-medium">
        {label}
      </span>
      {children}
    </div>
  );
}

export function SwitchRow({
  id,
  label,
  hint,
  children,
}: {
  id: string;
  label: string;
  hint?: { id: string; text: string };
  children?: ComponentChildren;
}) {
  return (
    <div class="flex items-center justify-between gap-3">
      <div class="flex min-w-0 flex-col gap-0.5">
        <span id={id} class="text-sm font-medium">
          {label}
        </span>
        {hint !== undefined && (
          <span id={hint.id} class="text-xs text-muted-foreground">
            {hint.text}
          </span>
        )}
      </div>
      {children}
    </div>
  );
}

export type SwitchProps = {
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  id?: string;
  disabled?: boolean;
  "aria-labelledby"?: string;
  "aria-describedby"?: string;
};

export function Switch({ checked, onCheckedChange, id, disabled, ...aria }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      id={id}
      aria-checked={checked}
      disabled={disabled}
      data-state={checked ? "checked" : "unchecked"}
      onClick={() => onCheckedChange(!checked)}
      {...aria}
      class={mergeClasses(
        "inline-flex h-5 w-9 shrink-0 items-center rounded-full border border-transparent shadow-xs transition-all outline-none",
        "focus-visible:ring-[3px] focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50",
        checked ? "bg-control" : "bg-input",
      )}
    >
      <span
        class={mergeClasses(
          "pointer-events-none block size-4 rounded-full bg-background ring-0 transition-transform",
          checked ? "translate-x-[calc(100%-2px)]" : "translate-x-0",
        )}
      />
    </button>
  );
}

export type TextInputProps = JSX.InputHTMLAttributes<HTMLInputElement>;

/** A one-line field; every attribute passes on. */
export function TextInput({ class: className, className: other, type, ...rest }: TextInputProps) {
  return (
    <input
      type={type ?? "text"}
      data-slot="input"
      class={mergeClasses(
        "h-8 w-full min-w-0 rounded-md border border-input bg-transparent px-2.5 py-1 text-sm shadow-xs outline-none",
        "transition-[color,box-shadow] placeholder:text-muted-foreground disabled:opacity-50",
        "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50",
        "aria-invalid:border-destructive aria-invalid:ring-destructive/20 dark:aria-invalid:ring-destructive/40",
        className as string,
        other as string,
      )}
      {...rest}
    />
  );
}
