// The rows option sections are made of: a labelled choice, a labelled native
// select, a switch row. Choice labels come from `options.<field>.<value>`.
import type { ComponentChildren, JSX } from "preact";
import { useId } from "preact/hooks";
import { LabelledField, mergeClasses, SegmentedChoice, Switch, SwitchRow, type ChoiceOption } from "../kit";
import { t } from "../i18n/messages";

export const choiceLabel = (field: string, value: string | number): string =>
  t(`options.${field}.${String(value).toLowerCase()}`);

export function choicesOf<T extends string | number>(field: string, values: readonly T[]): ChoiceOption<T>[] {
  return values.map((value) => ({ value, label: choiceLabel(field, value) }));
}

export function ChoiceRow<T extends string | number>({
  label,
  value,
  options,
  onChange,
  children,
  className,
}: {
  label: string;
  value: T | null | undefined;
  options: ChoiceOption<T>[];
  onChange: (value: T) => void;
  children?: ComponentChildren;
  className?: string;
}) {
  const id = useId();
  return (
    <LabelledField label={label} id={id}>
      <SegmentedChoice label={label} value={value} options={options} onChange={onChange} className={className} />
      {children}
    </LabelledField>
  );
}

/** Numbers offered as text and turned back into numbers. */
export function NumberChoiceRow({
  field,
  values,
  value,
  onChange,
  children,
}: {
  field: string;
  values: readonly number[];
  value: number;
  onChange: (value: number) => void;
  children?: ComponentChildren;
}) {
  return (
    <ChoiceRow
      label={t(`options.${field}`)}
      value={String(value)}
      options={values.map((v) => ({ value: String(v), label: t(`options.${field}.${v}`) }))}
      onChange={(v) => onChange(Number(v))}
    >
      {children}
    </ChoiceRow>
  );
}

export const selectClasses = mergeClasses(
  "h-8 w-full min-w-0 rounded-md border border-input bg-background px-2 text-sm shadow-xs outline-none",
  "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:opacity-50",
);

export function SelectRow({
  label,
  children,
  ...select
}: { label: string; children?: ComponentChildren } & Omit<JSX.SelectHTMLAttributes<HTMLSelectElement>, "label">) {
  const id = useId();
  return (
    <LabelledField label={label} id={id}>
      <select aria-labelledby={id} class={selectClasses} {...select}>
        {children}
      </select>
    </LabelledField>
  );
}

export function SwitchField({
  label,
  hint,
  checked,
  onChange,
  disabled,
}: {
  label: string;
  hint?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}) {
  const id = useId();
  const hintId = `${id}-hint`;
  return (
    <SwitchRow id={id} label={label} hint={hint === undefined ? undefined : { id: hintId, text: hint }}>
      <Switch
        checked={checked}
        onCheckedChange={onChange}
        disabled={disabled}
        aria-labelledby={id}
        aria-describedby={hint === undefined ? undefined : hintId}
      />
    </SwitchRow>
  );
}

export const MutedLine = ({ children }: { children?: ComponentChildren }) => (
  <p class="text-xs text-muted-foreground">{children}</p>
);
