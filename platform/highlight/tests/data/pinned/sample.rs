//! Crate docs.
use std::collections::HashMap;

/// A shape.
#[derive(Debug, Clone)]
pub struct Box7<'a, T: Copy> { w: f64, name: &'a str, data: Vec<T> }

impl<'a, T: Copy> Box7<'a, T> {
    pub fn area(&self) -> f64 { self.w * 1.5e-3 }
}

fn main() -> Result<(), Box<dyn std::error::Error>> {
    let mut m: HashMap<&str, i32> = HashMap::new();
    let raw = r#"a "raw" string"#;
    let c = b'x'; let n = 0xFF_u8 as u32 + 1_000;
    match m.get("k") { Some(v) if *v > 0 => println!("{v}"), _ => {} }
    /* block /* nested */ comment */
    let closure = |x: i32| -> i32 { x + 1 };
    unsafe { std::ptr::null::<u8>().read() };
    Ok(())
}
