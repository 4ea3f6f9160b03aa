package main

import (
	"fmt"
	"strings"
)

// Box is a shape.
type Box struct{ W, H float64 }

func (b *Box) Area() float64 { return b.W * b.H * 1.5e-3 }

func main() {
	s := `raw
string`
	ch := make(chan int, 3)
	go func() { ch <- 'x' }()
	for i, r := range strings.Fields("a b") {
		fmt.Printf("%d %q\n", i, r)
	}
	select {
	case v := <-ch:
		_ = v
	default:
	}
	_ = s
}
