// The page's one button: a variant for its look, a size, and the caller's
// classes merged over both. With `asChild` the single child element takes
// the button's look and behaviour instead of a <button> around it.
import { cloneElement, isValidElement, type ComponentChildren, type JSX, type VNode } from "preact";
import { mergeClasses } from "./mergeClasses";

export type ButtonVariant = "default" | "destructive" | "outline" | "secondary" | "ghost" | "link";
export type ButtonSize = "default" | "sm" | "lg" | "icon";

const common =
  "inline-flex shrink-0 items-center justify-center gap-2 whitespace-nowrap rounded-md text-sm font-medium " +
  "transition-all outline-none disabled:pointer-events-none disabled:opacity-50 " +
  "[&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4 " +
  "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring " +
  "aria-invalid:border-destructive aria-invalid:ring-destructive/20 dark:aria-invalid:ring-destructive/40";

const variants: Record<ButtonVariant, string> = {
  default: "bg-primary text-primary-foreground shadow-xs hover:bg-primary/90",
  destructive:
    "border border-l-4 border-destructive border-l-destructive bg-card text-foreground shadow-xs " +
    "hover:bg-accent hover:text-accent-foreground",
  outline:
    "border bg-background shadow-xs hover:bg-accent hover:text-accent-foreground " +
    "dark:border-input dark:bg-input/30 dark:hover:bg-input/50",
  secondary: "bg-secondary text-secondary-foreground shadow-xs hover:bg-secondary/80",
  ghost: "hover:bg-accent hover:text-accent-foreground dark:hover:bg-accent/50",
  link: "text-link underline-offset-4 hover:underline",
};

const sizes: Record<ButtonSize, string> = {
  default: "h-9 px-4 py-2 has-[>svg]:px-3",
  sm: "h-8 gap-1.5 px-3 has-[>svg]:px-2.5",
  lg: "h-10 px-6 has-[>svg]:px-4",
  icon: "size-9",
};

/** The classes of a button's look, for elements that are drawn as one. */
export function buttonClasses(variant: ButtonVariant = "default", size: ButtonSize = "default", extra?: string): string {
  return mergeClasses(common, variants[variant], sizes[size], extra);
}

export type ButtonProps = Omit<JSX.ButtonHTMLAttributes<HTMLButtonElement>, "size"> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  asChild?: boolean;
  children?: ComponentChildren;
};

export function Button({
  variant = "default",
  size = "default",
  asChild = false,
  class: className,
  className: other,
  type,
  ...rest
}: ButtonProps) {
  const classes = buttonClasses(variant, size, mergeClasses(className as string, other as string));
  if (asChild && isValidElement(rest.children)) {
    const child = rest.children as VNode<{ class?: string }>;
    const { children: _, ...attributes } = rest;
    return cloneElement(child, {
      ...attributes,
      "data-slot": "button",
      class: mergeClasses(classes, child.props.class),
    });
  }
  return <button type={type ?? "button"} data-slot="button" class={classes} {...rest} />;
}
