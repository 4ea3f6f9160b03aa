// A radio group drawn as side-by-side buttons on a muted track. Only the
// checked option is in the tab order; arrow keys step to the next enabled
// option, wrapping around, and choose it.
import type { JSX } from "preact";
import { useId, useRef } from "preact/hooks";
import { mergeClasses } from "./mergeClasses";
import { Tooltip } from "./Tooltip";

export type ChoiceValue = string | number | boolean;

export type ChoiceOption<T extends ChoiceValue> = {
  value: T;
  label: string;
  disabled?: boolean;
  hint?: string;
  style?: JSX.CSSProperties;
};

export type SegmentedChoiceProps<T extends ChoiceValue> = {
  label: string;
  value: T | null | undefined;
  options: ChoiceOption<T>[];
  onChange: (value: T) => void;
  className?: string;
};

/** The option an arrow key lands on from `from`, or null when every other one is disabled. */
export function stepChoice(options: { disabled?: boolean }[], from: number, direction: 1 | -1): number | null {
  const n = options.length;
  for (let tries = 1; tries < n; tries++) {
    const at = (((from + direction * tries) % n) + n) % n;
    if (!options[at]?.disabled) return at;
  }
  return null;
}

const forward = new Set(["ArrowRight", "ArrowDown"]);
const backward = new Set(["ArrowLeft", "ArrowUp"]);

export function SegmentedChoice<T extends ChoiceValue>({
  label,
  value,
  options,
  onChange,
  className,
}: SegmentedChoiceProps<T>) {
  const id = useId();
  const group = useRef<HTMLDivElement>(null);
  const checked = options.findIndex((o) => o.value === value);
  // With nothing checked the first enabled option keeps the group reachable by Tab.
  const tabStop = checked >= 0 ? checked : options.findIndex((o) => !o.disabled);

  const onKeyDown = (event: KeyboardEvent) => {
    const direction = forward.has(event.key) ? 1 : backward.has(event.key) ? -1 : 0;
    if (direction === 0) return;
    event.preventDefault();
    const to = stepChoice(options, Math.max(checked, 0), direction);
    if (to === null) return;
    onChange((options[to] as ChoiceOption<T>).value);
    group.current?.querySelectorAll<HTMLElement>('[role="radio"]')[to]?.focus();
  };

  return (
    <div
      ref={group}
      role="radiogroup"
      aria-label={label}
      data-slot="segmented-choice"
      onKeyDown={onKeyDown}
      class={mergeClasses("flex w-full flex-wrap gap-1 rounded-md bg-muted p-1", className)}
    >
      {options.map((option, i) => {
        const on = i === checked;
        const hintId = option.hint !== undefined ? `${id}-hint-${i}` : undefined;
        const button = (
          <button
            type="button"
            role="radio"
            aria-checked={on}
            aria-disabled={option.disabled ? true : undefined}
            aria-describedby={hintId}
            tabIndex={i === tabStop ? 0 : -1}
            style={option.style}
            onClick={() => {
              if (!option.disabled) onChange(option.value);
            }}
            class={mergeClasses(
              "flex-auto rounded-sm px-2.5 py-1 text-sm font-medium whitespace-nowrap transition-colors outline-none",
              "focus-visible:ring-[3px] focus-visible:ring-ring",
              on ? "bg-primary text-primary-foreground shadow-xs" : "text-foreground hover:bg-background/60",
              option.disabled && "cursor-default opacity-50 hover:bg-transparent",
            )}
          >
            {option.label}
          </button>
        );
        if (option.hint === undefined) return <span key={String(option.value)} class="contents">{button}</span>;
        return (
          <span key={String(option.value)} class="contents">
            <Tooltip content={option.hint}>{button}</Tooltip>
            <span id={hintId} class="sr-only">
              {option.hint}
            </span>
          </span>
        );
      })}
    </div>
  );
}
