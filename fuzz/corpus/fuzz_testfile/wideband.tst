[Radio Types]
Q610=0
Q620=1
Q690=2
Q657=3
Q647=4
[Transceiver Parameters]
Radio Type=3
Radio Range=5
SA7026 Synthesizer=False
Rx Offset=0
Tx Offset=0
Q657 Wide Band=1
Q657 Alt Dev Set=0
Q657 Alt Gain Set=0
[Front-End DAC Adj]
Low=94
Mid=140
High=180
[Mod DAC Adj]
Low=92
Mid=71
High=62
[Power DAC Adj]
Low=160
Mid=166
High=176
[Rx FC 8 Adj]
Low=75
Mid=76
High=78
[Rx FC 5 Adj]
Low=120
Mid=122
High=123
[Tx FC 8 Adj]
Low=75
Mid=76
High=77
[Tx FC 5 Adj]
Low=120
Mid=120
High=121
[Tune Adjusts]
Rx Gain=128
Tx Dev=96
RSSI Cal=0
Power Cal=200
Frequency Warp=0
Rx Gain Vpp=2.35
RSSI Threshold=110
[Power Tuning]
Power Point 0=0.5
A/D Point 0=55
Power Point 1=1.25
A/D Point 1=66
Power Point 2=2
A/D Point 2=73
Power Point 3=4.75
A/D Point 3=79
Power Point 4=6.3
A/D Point 4=83
[RSSI Calibration]
RSSI Point 0=10
A/D Point 0=87
RSSI Point 1=20
A/D Point 1=105
RSSI Point 2=30
A/D Point 2=124
RSSI Point 3=40
A/D Point 3=141
RSSI Point 4=60
A/D Point 4=176
RSSI Point 5=70
A/D Point 5=197
[RSSI Temp Comp]
Table ID=9843
RSSI Point 0=10
RSSI Point 1=20
RSSI Point 2=30
RSSI Point 3=40
RSSI Point 4=60
RSSI Point 5=70
Temp Point 0=-30
Temp Point 1=-10
Temp Point 2=10
Temp Point 3=30
Temp Point 4=50
Temp Point 5=70
A/D Point 0=81,83,85,87,88,89
A/D Point 1=99,101,103,105,106,107
A/D Point 2=118,120,122,124,125,126
A/D Point 3=132,135,138,141,142,143
A/D Point 4=164,168,172,176,178,180
A/D Point 5=185,189,193,197,199,201
Delta Point 0=6,4,2,0,-1,-2
Delta Point 1=6,4,2,0,-1,-2
Delta Point 2=6,4,2,0,-1,-2
Delta Point 3=9,6,3,0,-1,-2
Delta Point 4=12,8,4,0,-2,-4
Delta Point 5=11,7,3,-1,-3,-5
[RSSI Temp Table]
Row00=06,06,05,04,02,00,FF,FE,FE,FE,FE,FE,FE,FE,FE,FE
Row01=06,06,05,04,02,00,FF,FE,FE,FE,FE,FE,FE,FE,FE,FE
Row02=06,06,05,04,02,00,FF,FE,FE,FE,FE,FE,FE,FE,FE,FE
Row03=06,06,05,04,02,00,FF,FE,FE,FE,FE,FE,FE,FE,FE,FE
Row04=06,06,05,04,02,00,FF,FE,FE,FE,FE,FE,FE,FE,FE,FE
Row05=06,06,05,04,02,00,FF,FE,FE,FE,FE,FE,FE,FE,FE,FE
Row06=06,06,05,04,02,00,FF,FE,FE,FE,FE,FE,FE,FE,FE,FE
Row07=06,06,05,04,02,00,FF,FE,FE,FE,FE,FE,FE,FE,FE,FE
Row08=09,09,08,06,03,00,FF,FE,FE,FE,FE,FE,FE,FE,FE,FE
Row09=0A,0A,08,07,04,00,FF,FE,FD,FD,FD,FD,FD,FD,FD,FD
Row0A=0C,0C,0A,08,04,00,FE,FD,FC,FC,FC,FC,FC,FC,FC,FC
Row0B=0B,0B,09,07,04,00,FE,FD,FC,FC,FC,FC,FC,FC,FC,FC
Row0C=0B,0B,09,07,03,FF,FD,FC,FB,FB,FB,FB,FB,FB,FB,FB
Row0D=0B,0B,09,07,03,FF,FD,FC,FB,FB,FB,FB,FB,FB,FB,FB
Row0E=0B,0B,09,07,03,FF,FD,FC,FB,FB,FB,FB,FB,FB,FB,FB
Row0F=0B,0B,09,07,03,FF,FD,FC,FB,FB,FB,FB,FB,FB,FB,FB
[Q610 Range 0]
Low  Rx Frequency=406.000000
Low  Tx Frequency=406.000000
Mid  Rx Frequency=418.000000
Mid  Tx Frequency=418.000000
High Rx Frequency=430.000000
High Tx Frequency=430.000000
[Q610 Range 1]
Low  Rx Frequency=380.000000
Low  Tx Frequency=380.000000
Mid  Rx Frequency=391.000000
Mid  Tx Frequency=391.000000
High Rx Frequency=403.000000
High Tx Frequency=403.000000
[Q610 Range 2]
Low  Rx Frequency=403.000000
Low  Tx Frequency=403.000000
Mid  Rx Frequency=411.000000
Mid  Tx Frequency=411.000000
High Rx Frequency=419.000000
High Tx Frequency=419.000000
[Q610 Range 3]
Low  Rx Frequency=419.000000
Low  Tx Frequency=419.000000
Mid  Rx Frequency=427.000000
Mid  Tx Frequency=427.000000
High Rx Frequency=435.000000
High Tx Frequency=435.000000
[Q610 Range 4]
Low  Rx Frequency=435.000000
Low  Tx Frequency=435.000000
Mid  Rx Frequency=443.000000
Mid  Tx Frequency=443.000000
High Rx Frequency=451.000000
High Tx Frequency=451.000000
[Q610 Range 5]
Low  Rx Frequency=450.000000
Low  Tx Frequency=450.000000
Mid  Rx Frequency=460.000000
Mid  Tx Frequency=460.000000
High Rx Frequency=470.000000
High Tx Frequency=470.000000
[Q610 Range 6]
Low  Rx Frequency=464.000000
Low  Tx Frequency=464.000000
Mid  Rx Frequency=472.000000
Mid  Tx Frequency=472.000000
High Rx Frequency=480.000000
High Tx Frequency=480.000000
[Q610 Range 7]
Low  Rx Frequency=480.000000
Low  Tx Frequency=480.000000
Mid  Rx Frequency=488.000000
Mid  Tx Frequency=488.000000
High Rx Frequency=496.000000
High Tx Frequency=496.000000
[Q610 Range 8]
Low  Rx Frequency=496.000000
Low  Tx Frequency=496.000000
Mid  Rx Frequency=504.000000
Mid  Tx Frequency=504.000000
High Rx Frequency=512.000000
High Tx Frequency=512.000000
[Q610 Range 9]
Low  Rx Frequency=496.000000
Low  Tx Frequency=496.000000
Mid  Rx Frequency=504.000000
Mid  Tx Frequency=504.000000
High Rx Frequency=512.000000
High Tx Frequency=512.000000
[Q620 Range 0]
Low  Rx Frequency=132.000000
Low  Tx Frequency=132.000000
Mid  Rx Frequency=141.000000
Mid  Tx Frequency=141.000000
High Rx Frequency=150.000000
High Tx Frequency=150.000000
[Q620 Range 1]
Low  Rx Frequency=132.000000
Low  Tx Frequency=132.000000
Mid  Rx Frequency=141.000000
Mid  Tx Frequency=141.000000
High Rx Frequency=150.000000
High Tx Frequency=150.000000
[Q620 Range 2]
Low  Rx Frequency=132.000000
Low  Tx Frequency=132.000000
Mid  Rx Frequency=141.000000
Mid  Tx Frequency=141.000000
High Rx Frequency=150.000000
High Tx Frequency=150.000000
[Q620 Range 3]
Low  Rx Frequency=132.000000
Low  Tx Frequency=132.000000
Mid  Rx Frequency=141.000000
Mid  Tx Frequency=141.000000
High Rx Frequency=150.000000
High Tx Frequency=150.000000
[Q620 Range 4]
Low  Rx Frequency=132.000000
Low  Tx Frequency=132.000000
Mid  Rx Frequency=141.000000
Mid  Tx Frequency=141.000000
High Rx Frequency=150.000000
High Tx Frequency=150.000000
[Q620 Range 5]
Low  Rx Frequency=150.000000
Low  Tx Frequency=150.000000
Mid  Rx Frequency=162.000000
Mid  Tx Frequency=162.000000
High Rx Frequency=174.000000
High Tx Frequency=174.000000
[Q620 Range 6]
Low  Rx Frequency=150.000000
Low  Tx Frequency=150.000000
Mid  Rx Frequency=162.000000
Mid  Tx Frequency=162.000000
High Rx Frequency=174.000000
High Tx Frequency=174.000000
[Q620 Range 7]
Low  Rx Frequency=138.000000
Low  Tx Frequency=138.000000
Mid  Rx Frequency=150.000000
Mid  Tx Frequency=150.000000
High Rx Frequency=163.000000
High Tx Frequency=163.000000
[Q620 Range 8]
Low  Rx Frequency=150.000000
Low  Tx Frequency=150.000000
Mid  Rx Frequency=162.000000
Mid  Tx Frequency=162.000000
High Rx Frequency=174.000000
High Tx Frequency=174.000000
[Q620 Range 9]
Low  Rx Frequency=215.000000
Low  Tx Frequency=215.000000
Mid  Rx Frequency=230.000000
Mid  Tx Frequency=230.000000
High Rx Frequency=245.000000
High Tx Frequency=245.000000
[Q690 Range 0]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 1]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 2]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 3]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 4]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 5]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 6]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 7]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 8]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 9]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q657 Range 0]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 1]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 2]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 3]
Low  Rx Frequency=406.100000
Low  Tx Frequency=406.100000
Mid  Rx Frequency=423.000000
Mid  Tx Frequency=423.000000
High Rx Frequency=440.000000
High Tx Frequency=440.000000
[Q657 Range 4]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 5]
Low  Rx Frequency=440.000000
Low  Tx Frequency=440.000000
Mid  Rx Frequency=458.000000
Mid  Tx Frequency=458.000000
High Rx Frequency=476.000000
High Tx Frequency=476.000000
[Q657 Range 6]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 7]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 8]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 9]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 0]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 1]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 2]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 3]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 4]
Low  Rx Frequency=136.000000
Low  Tx Frequency=136.000000
Mid  Rx Frequency=149.000000
Mid  Tx Frequency=149.000000
High Rx Frequency=162.000000
High Tx Frequency=162.000000
[Q647 Range 5]
Low  Rx Frequency=148.000000
Low  Tx Frequency=148.000000
Mid  Rx Frequency=161.000000
Mid  Tx Frequency=161.000000
High Rx Frequency=174.000000
High Tx Frequency=174.000000
[Q647 Range 6]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 7]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 8]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 9]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
