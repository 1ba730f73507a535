set output_word_format 8
alias greet echo hello
reset -h
reset now
reset
echo $output_word_format
greet
history 3
