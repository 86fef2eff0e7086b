# Golden transcripts and their exit statuses.
add_golden(start_stop 0)
add_golden(instructions 0)
add_golden(invalid_tasks 0)
add_golden(switch_toggle 0)
add_golden(eof_at_prompt 1)
add_golden(eof_at_question 1)
add_golden(area_word 0)
