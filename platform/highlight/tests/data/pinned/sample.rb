# frozen_string_literal: true
module Shapes
  class Box < Base
    attr_reader :w, :h
    def initialize(w, h = 2, *rest, key: nil, &blk)
      @w, @h = w, h
      @@count ||= 0
      $stderr.puts "box #{w}x#{h}" if key
    end

    def to_s = format('%d x %d', w, h)

    TEXT = <<~HEREDOC
      Indented #{w} text
    HEREDOC

    def match?(s) = s =~ /\A[a-z]+\d*\z/i
  end
end
[1, 2, 3].map { |x| x * 2 }.each do |y| p y end
