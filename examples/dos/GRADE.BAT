@ECHO OFF
IF "%1"=="/NEXT" GOTO SUCC
REM GRADE 1 2 3 grades SOLUTION.EXE on the tests named: TESTS\1.IN is
REM the input of test 1, TESTS\1.OK its expected answer. Run it in a
REM directory of one contestant's own that holds SOLUTION.EXE and
REM DAKRO.EXE: a DAKRO that cannot be found would leave the solution's
REM ERRORLEVEL. Each test gets a line in GRADE.LOG, shown at the end,
REM and a record in PUNCTAJ.TXT. The solution runs in the scratch
REM directory RUN and can write what this loop can: the records wait in
REM GRADE.SCR while it runs, and the loop stops at a PUNCTAJ.TXT that the
REM solution wrote, leaving PUNCTAJ.TXT with dakro's records alone. dakro
REM gives its verdict first in RUN, in a PUNCTAJ.TXT of its own that the
REM loop reads, then appends the record to PUNCTAJ.TXT here itself, and
REM the loop stops where it could not. A file of an earlier grading that
REM cannot be cleared (read-only) stops the loop too.
IF EXIST GRADE.LOG DEL GRADE.LOG
IF EXIST GRADE.LOG GOTO NOLOG
IF NOT EXIST SOLUTION.EXE GOTO NOSOL
IF NOT EXIST DAKRO.EXE GOTO NODAKRO
IF NOT EXIST RUN\NUL MD RUN
SET STUCK=PUNCTAJ.TXT
IF EXIST PUNCTAJ.TXT DEL PUNCTAJ.TXT
IF EXIST PUNCTAJ.TXT GOTO STUCK
SET STUCK=GRADE.SCR
IF EXIST GRADE.SCR DEL GRADE.SCR
IF EXIST GRADE.SCR GOTO STUCK
REM The tests of 10 points are counted in TENS and UNITS: the score is
REM that count and a 0. DOS's command line names at most about 60 tests.
REM SHIFT takes the loop's own name, %0, away: SELF keeps it.
SET SELF=%0
SET TENS=
SET UNITS=0
SET MISSED=
:NEXT
IF "%1"=="" GOTO END
REM With its input missing, the solution would read the keyboard.
IF NOT EXIST TESTS\%1.IN GOTO NOTEST
SET STUCK=RUN\ANSWER.OUT
IF EXIST RUN\ANSWER.OUT DEL RUN\ANSWER.OUT
IF EXIST RUN\ANSWER.OUT GOTO STUCK
IF EXIST PUNCTAJ.TXT REN PUNCTAJ.TXT GRADE.SCR
CD RUN
..\SOLUTION.EXE < ..\TESTS\%1.IN > ANSWER.OUT
CD ..
SET SAID=
IF NOT EXIST RUN\ANSWER.OUT SET SAID=no output
IF ERRORLEVEL 1 SET SAID=crashed
IF EXIST PUNCTAJ.TXT GOTO FORGED
IF EXIST GRADE.SCR REN GRADE.SCR PUNCTAJ.TXT
REM A run that gave no answer is checked without one: dakro records 0.
IF NOT "%SAID%"=="" IF EXIST RUN\ANSWER.OUT DEL RUN\ANSWER.OUT
SET STUCK=RUN\PUNCTAJ.TXT
IF EXIST RUN\PUNCTAJ.TXT DEL RUN\PUNCTAJ.TXT
IF EXIST RUN\PUNCTAJ.TXT GOTO STUCK
CD RUN
..\DAKRO ..\TESTS\%1.OK ANSWER.OUT < NUL > NUL
CD ..
REM 0 and 255 are scored runs of one record each; 251, 252 and 253
REM record nothing and leave the test unchecked.
SET STATUS=0
IF ERRORLEVEL 251 SET STATUS=251
IF ERRORLEVEL 252 SET STATUS=252
IF ERRORLEVEL 253 SET STATUS=253
IF ERRORLEVEL 255 SET STATUS=255
IF %STATUS%==0 GOTO SCORED
IF %STATUS%==255 GOTO SCORED
ECHO test %1: could not check (status %STATUS%)>> GRADE.LOG
SET MISSED=yes
GOTO DONE
:SCORED
IF NOT EXIST RUN\PUNCTAJ.TXT GOTO TAMPERED
CHOICE /C:01 /N < RUN\PUNCTAJ.TXT > NUL
IF ERRORLEVEL 2 GOTO TEN
IF "%SAID%"=="" SET SAID=0 points
GOTO RECORD
:TEN
IF NOT "%SAID%"=="" GOTO TAMPERED
SET SAID=10 points
CALL %SELF% /NEXT %UNITS% 0 1 2 3 4 5 6 7 8 9 0
SET UNITS=%NEXT%
IF NOT %UNITS%==0 GOTO RECORD
IF "%TENS%"=="" SET TENS=0
CALL %SELF% /NEXT %TENS% 0 1 2 3 4 5 6 7 8 9 0
SET TENS=%NEXT%
:RECORD
REM dakro appends the same record here, and ends with another status
REM where it could not write it (a full disk: 253).
DAKRO TESTS\%1.OK RUN\ANSWER.OUT < NUL > NUL
SET KEPT=0
IF ERRORLEVEL 251 SET KEPT=251
IF ERRORLEVEL 252 SET KEPT=252
IF ERRORLEVEL 253 SET KEPT=253
IF ERRORLEVEL 255 SET KEPT=255
IF NOT %KEPT%==%STATUS% GOTO LOST
:SAY
ECHO test %1: %SAID%>> GRADE.LOG
:DONE
SHIFT
GOTO NEXT
:NOTEST
ECHO test %1: could not check (no TESTS\%1.IN)>> GRADE.LOG
SET MISSED=yes
GOTO DONE
:FORGED
REM The score file that the solution wrote goes; dakro's records return.
SET STUCK=PUNCTAJ.TXT
DEL PUNCTAJ.TXT
IF EXIST PUNCTAJ.TXT GOTO STUCK
IF EXIST GRADE.SCR REN GRADE.SCR PUNCTAJ.TXT
:TAMPERED
ECHO test %1: tampered with the score file; grading stopped>> GRADE.LOG
GOTO SHOW
:LOST
ECHO test %1: could not record its %SAID% (status %KEPT%); grading stopped>> GRADE.LOG
GOTO SHOW
:STUCK
ECHO cannot clear %STUCK% of an earlier grading (read-only?): grading stopped>> GRADE.LOG
GOTO SHOW
:NOLOG
ECHO cannot clear GRADE.LOG of an earlier grading (read-only?): nothing was graded
GOTO QUIT
:NOSOL
ECHO no SOLUTION.EXE here: nothing was graded>> GRADE.LOG
GOTO SHOW
:NODAKRO
ECHO no DAKRO.EXE here: nothing was graded>> GRADE.LOG
GOTO SHOW
:END
IF "%TENS%%UNITS%"=="0" SET UNITS=
ECHO score: %TENS%%UNITS%0>> GRADE.LOG
IF NOT "%MISSED%"=="" ECHO tests not checked: each is named above>> GRADE.LOG
:SHOW
TYPE GRADE.LOG
GOTO QUIT
:SUCC
REM GRADE /NEXT D 0 1 2 3 4 5 6 7 8 9 0 sets NEXT to the digit after D.
SET D=%2
SHIFT
:SEEK
SHIFT
IF NOT "%1"=="%D%" GOTO SEEK
SET NEXT=%2
:QUIT
